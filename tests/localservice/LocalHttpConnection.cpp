/*
 * Serves one accepted TCP connection as a small HTTP/1.1 server. onReadyRead buffers the incoming
 * bytes, and processBuffer parses one whole request at a time and asks LocalService::handle for a
 * LocalResponse. answer then writes the head and the body in the way the response's fields choose:
 * at once, late, trickled, stalled, cut short, endless, zero-filled, or as a compressed stream.
 * Every slow path sets _busy, and while it is set no further pipelined request is answered. The
 * object is a child of its socket and is deleted with it after disconnect.
 */
#include "LocalHttpConnection.h"

#include "CompressedBomb.h"
#include "LocalRequest.h"
#include "LocalService.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
// Room for the longest address the client makes: 20,000 sound ids.
const int kMaxHeaderBytes = 1024 * 1024;

// Statuses that are not listed still get a phrase ("Status"), so the status line always has three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

LocalHttpConnection::LocalHttpConnection(QTcpSocket* socket, LocalService* service)
    : QObject(socket), _socket(socket), _service(service)
{
    // Answers go out at once, as a real server's would; Nagle would hold them for the client's ACK.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &LocalHttpConnection::onReadyRead);
    // Deleting the socket also deletes this connection, since the socket is its parent.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LocalHttpConnection::onReadyRead()
{
    // Bytes pile up in _buffer until parseRequest finds a whole request, so a head split across
    // reads is still handled.
    _buffer.append(_socket->readAll());
    // Qt's HTTP client sends a POST's head and body as two segments with Nagle on: a delayed ACK
    // from us would hold every body back by 40 ms.
    const int fd = int(_socket->socketDescriptor());
    // TCP_QUICKACK does not stay on, so it is set again on every read.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
    processBuffer();
}

void LocalHttpConnection::processBuffer()
{
    // Loops so that pipelined requests already in the buffer are answered in order. A busy answer
    // stops the loop until that answer frees the connection.
    while (!_busy && _socket && _socket->state() == QAbstractSocket::ConnectedState) {
        LocalRequest request;
        if (!parseRequest(&request)) {
            return;
        }
        // The connection is kept alive unless the client sends "Connection: close", in any case.
        const bool keepAlive = request.header("Connection").toLower() != "close";
        LocalResponse response = _service->handle(request);
        const QByteArray range = request.header("Range");
        // Ranges are honoured only for zero-filled answers. For example, "bytes=1000-" yields
        // "1000", and start 1000 is used when it lies strictly between 0 and body size plus
        // fillBytes; start 0 or a start past the end gets the full answer.
        if (response.fillAt >= 0 && range.startsWith("bytes=")) {
            bool ok = false;
            const qint64 start = range.mid(6, range.indexOf('-') - 6).toLongLong(&ok);
            if (ok && start > 0 && start < response.body.size() + response.fillBytes) {
                response = response.filledFrom(start);
            }
        }
        // abort sends no bytes at all: the client sees the connection reset.
        if (response.drop) {
            _socket->abort();
            return;
        }
        if (response.never) {
            _busy = true; // this connection stays silent until the client gives up
            return;
        }
        // The response is copied into the timer. The timer is bound to this, and self is checked
        // as well, so a connection deleted in the meantime is never touched.
        if (response.delayMs > 0) {
            _busy = true;
            QPointer<LocalHttpConnection> self(this);
            QTimer::singleShot(response.delayMs, this, [self, response, keepAlive] {
                if (self) {
                    self->_busy = false;
                    self->answer(response, keepAlive);
                    // Picks up any requests that arrived while the delay ran.
                    self->processBuffer();
                }
            });
            return;
        }
        answer(response, keepAlive);
    }
}

bool LocalHttpConnection::parseRequest(LocalRequest* request)
{
    const int headerEnd = _buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // A buffer over 1 MiB that still has no blank line ends the connection instead of growing
        // without limit.
        if (_buffer.size() > kMaxHeaderBytes) {
            _socket->abort();
        }
        return false;
    }
    const QList<QByteArray> lines = _buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // A request line without a method, a target and a version aborts the connection.
    if (requestLine.size() < 3) {
        _socket->abort();
        return false;
    }
    qint64 contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        // Values are kept as sent (trailing blanks included); only the line end goes.
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const int colon = line.indexOf(':');
        // Lines with no colon, or with a colon at the start, are skipped.
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        QByteArray value = line.mid(colon + 1);
        while (value.startsWith(' ') || value.startsWith('\t')) {
            value.remove(0, 1);
        }
        request->headers.append({name, value});
        // If Content-Length appears more than once, the last one wins; a value that does not parse
        // counts as 0.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            contentLength = value.trimmed().toLongLong();
        }
    }
    // For example, a head whose blank line starts at 100 with Content-Length 20 needs 124 buffered
    // bytes; with fewer, parsing waits for the next read.
    const qint64 total = headerEnd + 4 + contentLength;
    if (_buffer.size() < total) {
        return false;
    }
    request->method = requestLine.at(0);
    request->target = requestLine.at(1);
    request->body = _buffer.mid(headerEnd + 4, int(contentLength));
    // Only this request's bytes are removed, so a pipelined request behind it stays in the buffer.
    _buffer.remove(0, int(total));

    const int question = request->target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request->target : request->target.left(question);
    request->rawQuery = question < 0 ? QByteArray() : request->target.mid(question + 1);
    request->path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    request->queryItems = LocalRequest::decodeForm(request->rawQuery);
    // Form fields are decoded from the body only for urlencoded posts; the query items are decoded
    // for every request.
    if (request->header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
        request->form = LocalRequest::decodeForm(request->body);
    }
    return true;
}

void LocalHttpConnection::answer(const LocalResponse& response, bool keepAlive)
{
    // The socket may have closed while a delayed answer waited.
    if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& h : response.headers) {
        head += h.first + ": " + h.second + "\r\n";
    }
    // A Content-Length the response declares itself is kept, and no second one is added.
    bool declaresLength = false;
    for (const auto& h : response.headers) {
        declaresLength = declaresLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    std::unique_ptr<CompressedBomb> bomb;
    // A compressed answer always closes the connection when it ends.
    if (response.inflatedBytes > 0) {
        bomb.reset(new CompressedBomb(response.coding, response.inflatedBytes));
        keepAlive = false;
    }
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    // Close-delimited, endless and chunked bodies carry no Content-Length and close the
    // connection. Any other answer declares its full size: the bomb's wire bytes, or the body plus
    // fillBytes.
    if (response.closeDelimited || response.endless || response.chunked) {
        keepAlive = false;
    } else if (!declaresLength) {
        const qint64 length = bomb ? bomb->wireBytes() : response.body.size() + response.fillBytes;
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    // A zero-filled answer disconnects once its last byte is written, so keep-alive is never
    // offered.
    if (response.fillAt >= 0) {
        keepAlive = false;
    }
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (bomb) {
        sendCompressed(head, *bomb, response.chunked);
        return;
    }
    // Holds at most four 64 KiB chunks in the write queue and adds more on each bytesWritten.
    // _busy stays set for good.
    if (response.endless) {
        _busy = true;
        _socket->write(head);
        // Topped up as the client reads, so an endless body costs this side no memory.
        const QByteArray chunk(64 * 1024, 'x');
        QTcpSocket* socket = _socket;
        auto topUp = [socket, chunk] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * chunk.size()) {
                socket->write(chunk);
            }
        };
        connect(_socket, &QTcpSocket::bytesWritten, _socket, topUp);
        topUp();
        return;
    }
    // Sends the body up to fillAt, then fillBytes zeros, then the rest, then disconnects. For
    // example, fillAt 10 and fillBytes 150,000 give 10 body bytes, zero pieces of 65,536, 65,536
    // and 18,928, then the remainder. left becomes -1 once everything is written, so later
    // bytesWritten signals do nothing.
    if (response.fillAt >= 0) {
        _busy = true;
        _socket->write(head + response.body.left(int(response.fillAt)));
        // Zeros topped up as the client reads, then the rest of the body.
        const QByteArray chunk(64 * 1024, '\0');
        const QByteArray rest = response.body.mid(int(response.fillAt));
        auto left = std::make_shared<qint64>(response.fillBytes);
        QTcpSocket* socket = _socket;
        auto topUp = [socket, chunk, rest, left] {
            while (*left >= 0 && socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * chunk.size()) {
                if (*left == 0) {
                    socket->write(rest);
                    socket->disconnectFromHost();
                    *left = -1;
                    return;
                }
                const qint64 part = std::min<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), part);
                *left -= part;
            }
        };
        connect(_socket, &QTcpSocket::bytesWritten, _socket, topUp);
        topUp();
        return;
    }
    // Writes one body byte per timer tick. After the last byte it either closes or frees the
    // connection for the next request, as keepAlive says.
    if (response.trickleMs > 0) {
        _busy = true;
        _socket->write(head);
        auto* timer = new QTimer(_socket);
        QTcpSocket* socket = _socket;
        auto sent = std::make_shared<int>(0);
        const QByteArray body = response.body;
        QPointer<LocalHttpConnection> self(this);
        connect(timer, &QTimer::timeout, socket, [self, socket, timer, sent, body, keepAlive] {
            // The timer is a child of the socket, so it is deleted if the socket goes first.
            if (*sent >= body.size()) {
                timer->deleteLater();
                if (!keepAlive) {
                    socket->disconnectFromHost();
                } else if (self) {
                    self->_busy = false;
                    self->processBuffer();
                }
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleMs);
        return;
    }
    // The head still declares the whole body, so the client keeps waiting for bytes that never
    // come.
    if (response.stallAfterBytes >= 0) {
        _busy = true; // the client waits for the rest in vain
        _socket->write(head + response.body.left(response.stallAfterBytes));
        return;
    }
    // The declared length exceeds the bytes sent, so the close leaves the client with a short
    // body.
    if (response.dropAfterBytes >= 0) {
        _socket->write(head + response.body.left(response.dropAfterBytes));
        _socket->disconnectFromHost(); // after the bytes above: the client sees a short body
        return;
    }
    // The plain case: head and body in one write, and a close afterwards only when keep-alive is
    // off.
    _socket->write(head + response.body);
    if (!keepAlive) {
        _socket->disconnectFromHost();
    }
}

// Writes the bomb's head, then units() copies of the same unit as the client reads, then its tail,
// and then disconnects. When chunked, each piece is framed as hex size, CRLF, bytes, CRLF (a
// 5-byte piece becomes "5\r\n" + piece + "\r\n"), and the stream ends with the zero chunk.
void LocalHttpConnection::sendCompressed(const QByteArray& head, const CompressedBomb& bomb, bool chunked)
{
    _busy = true;
    const auto framed = [chunked](const QByteArray& part) {
        return chunked ? QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n" : part;
    };
    _socket->write(head + framed(bomb.head()));
    // Topped up as the client reads: the units are the same bytes each time.
    const QByteArray unit = framed(bomb.unit());
    const QByteArray end = framed(bomb.tail()) + (chunked ? QByteArray("0\r\n\r\n") : QByteArray());
    // Counts the units still to send; it becomes -1 once the tail is written, so later
    // bytesWritten signals do nothing.
    auto left = std::make_shared<qint64>(bomb.units());
    QTcpSocket* socket = _socket;
    auto topUp = [socket, unit, end, left] {
        while (*left >= 0 && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * unit.size()) {
            if (*left == 0) {
                socket->write(end);
                socket->disconnectFromHost();
                *left = -1;
                return;
            }
            socket->write(unit);
            --*left;
        }
    };
    connect(_socket, &QTcpSocket::bytesWritten, _socket, topUp);
    topUp();
}
