#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// What a route answers. Also how a test scripts a path: late, never, dropped, any status.
struct LocalResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;             // answer this late
    bool never = false;          // keep the connection open and never answer
    bool drop = false;           // close the connection without an answer
    int dropAfterBytes = -1;     // send the head and this much of the body, then close
    bool closeDelimited = false; // no Content-Length: the body ends when the connection closes
    int stallAfterBytes = -1;    // send the head and this much of the body, then stay silent
    bool endless = false;        // after the head, body bytes for as long as the client reads
    int trickleMs = 0;           // the body one byte every this many milliseconds
    qint64 fillAt = -1;          // fillBytes zero bytes go into the body here, made as the client reads
    qint64 fillBytes = 0;
    QByteArray coding;        // with inflatedBytes: a CompressedBomb of this coding is the body
    qint64 inflatedBytes = 0; // what that body inflates to; made as the client reads
    bool chunked = false;     // that body in chunked transfer coding (no length)

    void setHeader(const QByteArray& name, const QByteArray& value);

    // {state, message, result} as the service answers.
    static LocalResponse json(int state, const QString& message, const QJsonValue& result = QJsonValue());
    static LocalResponse raw(int status, const QByteArray& body,
                             const QByteArray& contentType = "text/plain");
    static LocalResponse redirect(const QByteArray& location, int status = 302);
    static LocalResponse late(LocalResponse response, int delayMs);
    static LocalResponse neverAnswer();
    static LocalResponse dropConnection();
    static LocalResponse dropMidBody(LocalResponse response, int bytes);
    static LocalResponse stallMidBody(LocalResponse response, int bytes);
    // The whole answer, its body sent one byte every intervalMs.
    static LocalResponse trickle(LocalResponse response, int intervalMs);
    // The body with bytes zero bytes inserted at offset at: a large answer that costs this side no
    // memory. The connection closes after it. It takes a Range of "bytes=N-" (a player's seek).
    static LocalResponse filled(LocalResponse response, qint64 at, qint64 bytes);
    // A filled answer from byte start on, as 206 Partial Content.
    LocalResponse filledFrom(qint64 start) const;
    // A status line, headers (a Content-Length only if set here) and a body that never ends.
    static LocalResponse endlessBody(int status = 200);
    // "Content-Encoding: coding" (gzip or deflate) whatever the request asked for, and a body of
    // about inflatedBytes / 1000 on the wire that inflates to inflatedBytes. Its length is declared
    // unless closeDelimited or chunked is set; the connection closes after it.
    static LocalResponse compressedBomb(const QByteArray& coding, qint64 inflatedBytes,
                                        const QByteArray& contentType = "application/json");
};
