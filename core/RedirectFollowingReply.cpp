#include "core/RedirectFollowingReply.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <algorithm>

namespace {
// The attributes of a hop's answer that its holder may ask the reply for.
const QNetworkRequest::Attribute kAnswerAttributes[] = {
    QNetworkRequest::HttpStatusCodeAttribute,    QNetworkRequest::HttpReasonPhraseAttribute,
    QNetworkRequest::RedirectionTargetAttribute, QNetworkRequest::ConnectionEncryptedAttribute,
    QNetworkRequest::SourceIsFromCacheAttribute, QNetworkRequest::HttpPipeliningWasUsedAttribute,
    QNetworkRequest::Http2WasUsedAttribute,      QNetworkRequest::OriginalContentLengthAttribute,
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

} // namespace

RedirectFollowingReply::RedirectFollowingReply(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                               qint64 readBufferBytes, HopMaker makeHop)
    : QNetworkReply(manager), _manager(manager), _first(request), _makeHop(std::move(makeHop))
{
    setRequest(request);
    setOperation(QNetworkAccessManager::GetOperation);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QNetworkReply::setReadBufferSize(readBufferBytes);
    startHop(request);
}

RedirectFollowingReply::~RedirectFollowingReply()
{
    if (_hop) {
        _hop->disconnect(this);
        _hop->abort();
    }
    if (_inHopSignal > 0) {
        // Destroyed by a holder inside a hop's signal: Qt still works on that hop after its slots.
        if (_hop) {
            _hop.release()->deleteLater();
        }
        for (auto& hop : _retired) {
            hop.release()->deleteLater();
        }
    }
}

bool RedirectFollowingReply::sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QNetworkRequest RedirectFollowingReply::hopRequest(const QNetworkRequest& first, const QUrl& url,
                                                   const QNetworkCookieJar* jar)
{
    if (sameOrigin(first.url(), url)) {
        QNetworkRequest again(first);
        again.setUrl(url);
        return again;
    }
    // Nothing the caller set, and none of the first origin's cookies: the jar keeps cookies by host
    // and path only, so another port of the same host would get them all.
    QNetworkRequest foreign(url);
    foreign.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (jar != nullptr) {
        const QList<QNetworkCookie> firstOrigin = jar->cookiesForUrl(first.url());
        QList<QNetworkCookie> own;
        for (const QNetworkCookie& cookie : jar->cookiesForUrl(url)) {
            const bool shared =
                std::any_of(firstOrigin.begin(), firstOrigin.end(),
                            [&cookie](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
            if (!shared) {
                own.append(cookie);
            }
        }
        if (!own.isEmpty()) {
            foreign.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(own));
        }
    }
    return foreign;
}

void RedirectFollowingReply::startHop(const QNetworkRequest& request)
{
    QNetworkReply* made = _makeHop(request, readBufferSize());
    if (made == nullptr) {
        QMetaObject::invokeMethod(
            this, [this] { end(QNetworkReply::UnknownNetworkError, QStringLiteral("no reply")); },
            Qt::QueuedConnection);
        return;
    }
    made->setParent(nullptr);
    _hop.reset(made);
    setUrl(made->url());
    connect(made, &QNetworkReply::metaDataChanged, this, &RedirectFollowingReply::onHopHead);
    connect(made, &QNetworkReply::readyRead, this, &RedirectFollowingReply::onHopReadyRead);
    connect(made, &QNetworkReply::downloadProgress, this, &RedirectFollowingReply::onHopProgress);
    connect(made, &QNetworkReply::errorOccurred, this, &RedirectFollowingReply::onHopError);
    connect(made, &QNetworkReply::finished, this, &RedirectFollowingReply::onHopFinished);
}

void RedirectFollowingReply::copyHead()
{
    for (const QByteArray& name : rawHeaderList()) {
        setRawHeader(name, QByteArray());
    }
    for (const RawHeaderPair& header : _hop->rawHeaderPairs()) {
        setRawHeader(header.first, header.second);
    }
    for (const QNetworkRequest::Attribute attribute : kAnswerAttributes) {
        setAttribute(attribute, _hop->attribute(attribute));
    }
    setUrl(_hop->url());
}

QUrl RedirectFollowingReply::redirectTarget(QNetworkReply::NetworkError* refusal) const
{
    const QUrl location = QUrl::fromEncoded(_hop->rawHeader("Location"));
    *refusal = QNetworkReply::ProtocolUnknownError;
    if (!location.isValid() || location.isEmpty()) {
        return QUrl();
    }
    if (_hops >= kMostHops) {
        *refusal = QNetworkReply::TooManyRedirectsError;
        return QUrl();
    }
    const QUrl target = _hop->url().resolved(location);
    if (!isWebScheme(target.scheme().toLower()) || target.host().isEmpty()) {
        return QUrl();
    }
    if (_hop->url().scheme().toLower() == QLatin1String("https") &&
        target.scheme().toLower() == QLatin1String("http")) {
        *refusal = QNetworkReply::InsecureRedirectError;
        return QUrl();
    }
    return target;
}

void RedirectFollowingReply::onHopHead()
{
    const HopSignalScope inSignal(this);
    if (_state != State::Running) {
        return;
    }
    copyHead();
    if (!isRedirect(attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        emit metaDataChanged();
        return;
    }
    QNetworkReply::NetworkError refusal = QNetworkReply::NoError;
    const QUrl target = redirectTarget(&refusal);
    if (!target.isValid()) {
        end(refusal, refusal == QNetworkReply::TooManyRedirectsError ? QStringLiteral("Too many redirects")
                     : refusal == QNetworkReply::InsecureRedirectError
                         ? QStringLiteral("Insecure redirect")
                         : QStringLiteral("Redirect to an address that is not fetched"));
        return;
    }
    const QPointer<RedirectFollowingReply> self(this);
    emit metaDataChanged();
    if (self && _state == State::Running) {
        followTo(target);
    }
}

void RedirectFollowingReply::followTo(const QUrl& url)
{
    ++_hops;
    retireHop();
    startHop(hopRequest(_first, url, _manager->cookieJar()));
    emit redirected(url);
}

void RedirectFollowingReply::onHopReadyRead()
{
    const HopSignalScope inSignal(this);
    if (_state == State::Running) {
        emit readyRead();
    }
}

void RedirectFollowingReply::onHopProgress(qint64 received, qint64 total)
{
    const HopSignalScope inSignal(this);
    if (_state == State::Running) {
        emit downloadProgress(received, total);
    }
}

void RedirectFollowingReply::onHopError(QNetworkReply::NetworkError code)
{
    const HopSignalScope inSignal(this);
    if (_state == State::Running) {
        setError(code, _hop->errorString());
        emit errorOccurred(code);
    }
}

void RedirectFollowingReply::onHopFinished()
{
    const HopSignalScope inSignal(this);
    if (_state != State::Running) {
        return;
    }
    _state = State::Finished;
    setFinished(true);
    const QPointer<RedirectFollowingReply> self(this);
    emit readChannelFinished();
    if (self) {
        emit finished();
    }
}

void RedirectFollowingReply::end(QNetworkReply::NetworkError code, const QString& text)
{
    endWith(State::Finished, code, text);
}

void RedirectFollowingReply::abort()
{
    endWith(State::Aborted, QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void RedirectFollowingReply::endWith(State state, QNetworkReply::NetworkError code, const QString& text)
{
    if (_state != State::Running) {
        return;
    }
    _state = state;
    retireHop();
    if (state == State::Aborted) {
        QNetworkReply::close();
    }
    setError(code, text);
    setFinished(true);
    const QPointer<RedirectFollowingReply> self(this);
    emit errorOccurred(code);
    if (self) {
        emit readChannelFinished();
    }
    if (self) {
        emit finished();
    }
}

void RedirectFollowingReply::close()
{
    if (_state == State::Running) {
        abort();
    } else {
        QNetworkReply::close();
    }
}

RedirectFollowingReply::HopSignalScope::HopSignalScope(RedirectFollowingReply* reply) : _reply(reply)
{
    ++_reply->_inHopSignal;
}

RedirectFollowingReply::HopSignalScope::~HopSignalScope()
{
    if (!_reply || --_reply->_inHopSignal > 0 || _reply->_retired.empty()) {
        return;
    }
    // Once the hop's signal is over; not from a loop that a holder's slot runs inside it.
    RedirectFollowingReply* reply = _reply;
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (reply->_inHopSignal == 0) {
                reply->_retired.clear();
            }
        },
        Qt::QueuedConnection);
}

void RedirectFollowingReply::retireHop()
{
    if (!_hop) {
        return;
    }
    _hop->disconnect(this);
    _hop->abort();
    if (_inHopSignal == 0) {
        _hop.reset();
    } else {
        _retired.push_back(std::move(_hop));
    }
}

qint64 RedirectFollowingReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + (_hop ? _hop->bytesAvailable() : 0);
}

void RedirectFollowingReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    if (_hop) {
        _hop->setReadBufferSize(size);
    }
}

qint64 RedirectFollowingReply::readData(char* data, qint64 maxSize)
{
    if (!_hop) {
        return _state == State::Running ? 0 : -1;
    }
    return _hop->read(data, maxSize);
}
