#pragma once

#include <QtGlobal>
#include <functional>

class QByteArray;
class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Every network request of the client is made here, service API, downloads and the object storage
// upload alike, so that a new road gets the same rules without asking:
// - no content coding: the request asks for "identity", and Qt then neither asks for gzip nor
//   inflates (it inflates only what it asked for itself); a server that sends a coding anyway is
//   read as the raw bytes, within the road's own byte bound;
// - Qt's read buffer is bounded before the reply is handed out, so a busy caller cannot let an
//   answer pile up in memory, and Qt's network thread is held until the bound is on its way to it
//   (NetworkThreadGate), so a caller descheduled inside the call cannot either;
// - every answer's head (every hop's) goes through ReplyHeaderBound;
// - Qt follows no redirect. A download follows them here, one fresh request per hop (see
//   RedirectFollowingReply): http(s) only, never from https to http, a bounded number of hops,
//   and a hop to another origin carries none of the first origin's cookies or headers. POSTs do not follow:
//   a redirect is their answer.
// Any thread; a reply lives on its manager's thread.
class RequestMaker
{
public:
    // The most of a body that Qt may hold unread while the taking thread is busy.
    static constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

    // A GET that follows redirects. The reply is the manager's child, like Qt's own.
    static QNetworkReply* get(QNetworkAccessManager* manager, const QNetworkRequest& request,
                              qint64 readBufferBytes = kReadBufferBytes);
    // A POST of body (or of parts, which then become the reply's children), started at once: it is
    // on its way while the caller is still busy after the call.
    static QNetworkReply* post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                               const QByteArray& body, qint64 readBufferBytes = kReadBufferBytes);
    static QNetworkReply* post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                               QHttpMultiPart* parts, qint64 readBufferBytes = kReadBufferBytes);

    // Tests: run inside every call once the request is on its way and before its bound is set, as
    // a caller descheduled there would stall (empty: nothing).
    static void setStallForTesting(std::function<void()> stall);
};
