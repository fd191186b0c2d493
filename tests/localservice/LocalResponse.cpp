/*
 * Builds scripted answers. raw, json and redirect make a complete response. The other static
 * functions take a response by value, set one behaviour field and return the copy, so they nest,
 * as in late(dropMidBody(raw(...), 10), 500). filled describes a body with a run of zero bytes
 * that is never held in memory, and filledFrom recomputes that description for a request starting
 * at a later byte.
 */
#include "LocalResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

// Overwrites the first header of that name, ignoring case, so setting Content-Type twice still
// leaves one line. A new name is appended, keeping header order.
void LocalResponse::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

LocalResponse LocalResponse::json(int state, const QString& message, const QJsonValue& result)
{
    QJsonObject object;
    object.insert(QStringLiteral("state"), state);
    object.insert(QStringLiteral("message"), message);
    // An undefined or null result is sent as {} rather than null, so "result" is always an object
    // or the value given.
    object.insert(QStringLiteral("result"),
                  result.isUndefined() || result.isNull() ? QJsonValue(QJsonObject()) : result);
    return raw(200, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

LocalResponse LocalResponse::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    LocalResponse response;
    response.status = status;
    response.body = body;
    response.setHeader("Content-Type", contentType);
    return response;
}

LocalResponse LocalResponse::redirect(const QByteArray& location, int status)
{
    LocalResponse response = raw(status, QByteArray());
    response.setHeader("Location", location);
    return response;
}

LocalResponse LocalResponse::late(LocalResponse response, int delayMs)
{
    response.delayMs = delayMs;
    return response;
}

LocalResponse LocalResponse::neverAnswer()
{
    LocalResponse response;
    response.never = true;
    return response;
}

LocalResponse LocalResponse::dropConnection()
{
    LocalResponse response;
    response.drop = true;
    return response;
}

LocalResponse LocalResponse::dropMidBody(LocalResponse response, int bytes)
{
    response.dropAfterBytes = bytes;
    return response;
}

LocalResponse LocalResponse::stallMidBody(LocalResponse response, int bytes)
{
    response.stallAfterBytes = bytes;
    return response;
}

LocalResponse LocalResponse::trickle(LocalResponse response, int intervalMs)
{
    response.trickleMs = intervalMs;
    return response;
}

LocalResponse LocalResponse::filled(LocalResponse response, qint64 at, qint64 bytes)
{
    // The offset is clamped into the body: -5 becomes 0, and anything past the end becomes
    // body.size(), so the zeros then follow the whole body.
    response.fillAt = qBound<qint64>(0, at, response.body.size());
    response.fillBytes = bytes;
    response.setHeader("Accept-Ranges", "bytes");
    return response;
}

LocalResponse LocalResponse::filledFrom(qint64 start) const
{
    const qint64 total = body.size() + fillBytes;
    LocalResponse part = *this;
    part.status = 206;
    part.setHeader("Content-Range", "bytes " + QByteArray::number(start) + '-' +
                                        QByteArray::number(total - 1) + '/' + QByteArray::number(total));
    // Example with a 10-byte body, fillAt 4 and fillBytes 100 (total 110). start 2 gives
    // body.mid(2), 8 bytes, with 100 zeros at offset 2: 108 bytes. start 50 gives zeros first
    // (fillAt 0, fillBytes 54) then the last 6 body bytes: 60 bytes. start 107 gives body.mid(7):
    // 3 bytes. Each result is total minus start.
    if (start <= fillAt) {
        part.body = body.mid(int(start));
        part.fillAt = fillAt - start;
    } else if (start <= fillAt + fillBytes) {
        part.body = body.mid(int(fillAt));
        part.fillAt = 0;
        part.fillBytes = fillAt + fillBytes - start;
    } else {
        part.body = body.mid(int(start - fillBytes));
        part.fillAt = 0;
        part.fillBytes = 0;
    }
    return part;
}

LocalResponse LocalResponse::endlessBody(int status)
{
    LocalResponse response;
    response.status = status;
    response.endless = true;
    response.setHeader("Content-Type", "application/json");
    return response;
}

LocalResponse LocalResponse::compressedBomb(const QByteArray& coding, qint64 inflatedBytes,
                                            const QByteArray& contentType)
{
    // The body stays empty. Only coding and inflatedBytes tell the sending side to produce the
    // compressed stream as the client reads.
    LocalResponse response = raw(200, QByteArray(), contentType);
    response.setHeader("Content-Encoding", coding);
    response.coding = coding;
    response.inflatedBytes = inflatedBytes;
    return response;
}
