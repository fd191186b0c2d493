#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkCookieJar;

// A GET that follows redirects itself, one fresh request per hop through the same manager. Qt's own
// following keeps the first request's headers and Cookie header on a hop to another host that has
// no cookies of its own; here a hop to another origin (scheme, host, port) than the first request's
// carries none of the caller's headers and only the cookies that the jar holds for the new origin
// and not for the first one. A hop back to the first origin is made like the first request.
//
// To its holder it is one reply: each hop's head is announced (metaDataChanged, a redirect's too,
// as with Qt's own following), then the final answer's body, progress, error and end. Redirects are
// followed over http(s) only, never from https to http, at most kMostHops; a refused one ends the
// reply with the error Qt gives it (ProtocolUnknownError for another scheme or no address,
// InsecureRedirectError, TooManyRedirectsError).
//
// Lives on its manager's thread as the manager's child, as Qt's replies do. It owns its hops, which
// have no parent: when the manager goes first at exit it deletes this reply once, and this reply its
// hops while the manager still exists.
class RedirectFollowingReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Makes one hop's reply with the request's rules and the read buffer's bound.
    using HopMaker = std::function<QNetworkReply*(const QNetworkRequest&, qint64)>;

    static constexpr int kMostHops = 20;

    RedirectFollowingReply(QNetworkAccessManager* manager, const QNetworkRequest& request,
                           qint64 readBufferBytes, HopMaker makeHop);
    ~RedirectFollowingReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    void setReadBufferSize(qint64 size) override;

    // The request for a hop to url after a redirect from the first request: the first request itself
    // when url has its origin, else one that carries nothing of the first origin's.
    static QNetworkRequest hopRequest(const QNetworkRequest& first, const QUrl& url,
                                      const QNetworkCookieJar* jar);
    static bool sameOrigin(const QUrl& a, const QUrl& b);

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    // Moves:
    //
    // | from    | on                                   | to       | does                           |
    // |---------|--------------------------------------|----------|--------------------------------|
    // | Running | hop's head, redirect that may go on  | Running  | head announced, next hop made  |
    // | Running | hop's head, redirect refused         | Finished | error, finished                |
    // | Running | hop's head, any other answer         | Running  | head announced                 |
    // | Running | hop's body, progress or error        | Running  | passed on                      |
    // | Running | hop finished                         | Finished | finished                       |
    // | Running | abort() or close()                   | Aborted  | hop aborted; cancel, finished  |
    // | Running | no hop could be made (queued)        | Finished | error, finished                |
    // | Finished, Aborted | anything                   | -        | nothing                        |
    //
    // The final hop stays until this reply goes: its unread body is still read after finished.
    enum class State
    {
        Running,
        Finished,
        Aborted,
    };

    void startHop(const QNetworkRequest& request);
    void onHopHead();
    void onHopReadyRead();
    void onHopProgress(qint64 received, qint64 total);
    void onHopError(QNetworkReply::NetworkError code);
    void onHopFinished();
    // The redirect's target, or an invalid address with the error that refuses it.
    QUrl redirectTarget(QNetworkReply::NetworkError* refusal) const;
    void followTo(const QUrl& url);
    void end(QNetworkReply::NetworkError code, const QString& text);
    // Running to state (Finished or Aborted) with an error: the hop goes, error and finished follow.
    void endWith(State state, QNetworkReply::NetworkError code, const QString& text);
    void copyHead();
    // Lets the current hop go: deleted now unless one of its own signals is running.
    void retireHop();

    // Marks a slot that runs inside one of a hop's signals, where that hop may not be deleted; the
    // hops let go there are deleted once the outermost such slot has returned. This reply may go
    // inside the slot.
    class HopSignalScope
    {
    public:
        explicit HopSignalScope(RedirectFollowingReply* reply);
        ~HopSignalScope();
        HopSignalScope(const HopSignalScope&) = delete;
        HopSignalScope& operator=(const HopSignalScope&) = delete;

    private:
        QPointer<RedirectFollowingReply> _reply;
    };

    QNetworkAccessManager* _manager; // the parent
    const QNetworkRequest _first;
    HopMaker _makeHop;
    std::unique_ptr<QNetworkReply> _hop;
    // Hops that were let go inside one of their own signals, deleted once it is over.
    std::vector<std::unique_ptr<QNetworkReply>> _retired;
    int _hops = 0;
    int _inHopSignal = 0;
    State _state = State::Running;
};
