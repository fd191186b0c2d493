#include "core/RequestMaker.h"

#include "core/RedirectFollowingReply.h"
#include "core/ReplyHeaderBound.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// What every request carries, whatever its road: no coding (so Qt inflates nothing) and no redirect
// that Qt would follow on its own.
QNetworkRequest withRules(QNetworkRequest request)
{
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Qt's network thread learns the read buffer's bound only from a reply whose request it has been
// handed; a bound set before that is lost. A GET is handed over inside get(); a POST only at the next
// event-loop turn of its thread, so it is handed over here, with what Qt runs inside get() itself (it
// queues whatever it reports). Other replies (a refused scheme, say) have their outcome queued,
// which must wait for the caller to listen.
QNetworkReply* taken(QNetworkReply* reply, qint64 readBufferBytes, bool startNow)
{
    if (reply == nullptr) {
        return nullptr;
    }
    if (startNow && reply->inherits("QNetworkReplyHttpImpl")) {
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
    reply->setReadBufferSize(readBufferBytes);
    ReplyHeaderBound::watch(reply);
    return reply;
}
} // namespace

QNetworkReply* RequestMaker::get(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                 qint64 readBufferBytes)
{
    const auto hop = [manager](const QNetworkRequest& next, qint64 bound) {
        return taken(manager->get(withRules(next)), bound, false);
    };
    return new RedirectFollowingReply(manager, request, readBufferBytes, hop);
}

QNetworkReply* RequestMaker::post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                  const QByteArray& body, qint64 readBufferBytes)
{
    return taken(manager->post(withRules(request), body), readBufferBytes, true);
}

QNetworkReply* RequestMaker::post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                  QHttpMultiPart* parts, qint64 readBufferBytes)
{
    QNetworkReply* reply = taken(manager->post(withRules(request), parts), readBufferBytes, true);
    if (reply != nullptr) {
        parts->setParent(reply);
    }
    return reply;
}
