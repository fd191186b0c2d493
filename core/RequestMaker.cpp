#include "core/RequestMaker.h"

#include "core/NetworkThreadGate.h"
#include "core/RedirectFollowingReply.h"
#include "core/ReplyHeaderBound.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <functional>

namespace {
std::function<void()>& stallForTesting()
{
    static std::function<void()> stall;
    return stall;
}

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
// which must wait for the caller to listen. The gate holds the network thread until the bound is
// on its way (NetworkThreadGate says why).
QNetworkReply* taken(QNetworkReply* reply, qint64 readBufferBytes, bool startNow, NetworkThreadGate* gate)
{
    if (reply == nullptr) {
        return nullptr;
    }
    if (startNow && reply->inherits("QNetworkReplyHttpImpl")) {
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
    if (stallForTesting()) {
        stallForTesting()();
    }
    gate->holdIfNotYet();
    reply->setReadBufferSize(readBufferBytes);
    ReplyHeaderBound::watch(reply);
    return reply;
}
} // namespace

void RequestMaker::setStallForTesting(std::function<void()> stall)
{
    stallForTesting() = std::move(stall);
}

QNetworkReply* RequestMaker::get(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                 qint64 readBufferBytes)
{
    const auto hop = [manager](const QNetworkRequest& next, qint64 bound) {
        NetworkThreadGate gate(manager);
        return taken(manager->get(withRules(next)), bound, false, &gate);
    };
    return new RedirectFollowingReply(manager, request, readBufferBytes, hop);
}

QNetworkReply* RequestMaker::post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                  const QByteArray& body, qint64 readBufferBytes)
{
    NetworkThreadGate gate(manager);
    return taken(manager->post(withRules(request), body), readBufferBytes, true, &gate);
}

QNetworkReply* RequestMaker::post(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                  QHttpMultiPart* parts, qint64 readBufferBytes)
{
    NetworkThreadGate gate(manager);
    QNetworkReply* reply = taken(manager->post(withRules(request), parts), readBufferBytes, true, &gate);
    if (reply != nullptr) {
        parts->setParent(reply);
    }
    return reply;
}
