#include "net/HttpMgr.h"

#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "core/LogText.h"
#include "core/RequestMaker.h"
#include "net/BoundedCookieJar.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/NetWorkReplyHolder.h"
#include "net/userInfoMgr.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtDebug>

namespace {
const char kUserAgentPrefix[] = "tuvo windows 2.0 20160229;(windows);IDFA ";
} // namespace

QString HttpMgr::hardwareAddress()
{
    // Looked up for every request: the interface in use may change while the client runs.
    return getHostMacAddress();
}

HttpMgr* HttpMgr::makeInstance()
{
    return new HttpMgr;
}

HttpMgr::HttpMgr() : _manager(this)
{
    _manager.setCookieJar(new BoundedCookieJar(&_manager));
    // A killed process leaves its partial downloads behind; a new one clears them on its start.
    for (const QString& folder : {imageFolderPath(), installerFolderPath(), bellFolderPath()}) {
        NetWorkDownloadReplyHolder::removeStaleTempFiles(folder);
    }
}

HttpMgr::~HttpMgr()
{
    LazySingleton<HttpMgr>::forget(this);
}

bool HttpMgr::isHeaderSafeToken(const QString& token)
{
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

QList<QPair<QByteArray, QByteArray>> HttpMgr::fixedHeaders()
{
    const QString address = hardwareAddress();
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append({QByteArrayLiteral("x-c"), QByteArrayLiteral("4")});
    headers.append({QByteArrayLiteral("x-v"), QByteArrayLiteral("1")});
    headers.append({QByteArrayLiteral("x-vs"), QByteArrayLiteral("1.0")});
    headers.append({QByteArrayLiteral("x-sn"), AppConfig::clientSerial().toLatin1()});
    headers.append({QByteArrayLiteral("x-uuid"), address.toLatin1()});
    headers.append({QByteArrayLiteral("User-Agent"), QByteArray(kUserAgentPrefix) + address.toUtf8()});
    const QString token = LazySingleton<userInfoMgr>::instance()->getToken();
    if (!token.isEmpty()) {
        if (isHeaderSafeToken(token)) {
            headers.append({QByteArrayLiteral("x-ssotoken"), token.toUtf8()});
        } else {
            qWarning("x-ssotoken left out: token is not printable ASCII");
        }
    }
    return headers;
}

void HttpMgr::setFixedHeaders(QNetworkRequest* request)
{
    const QList<QPair<QByteArray, QByteArray>> headers = fixedHeaders();
    for (const auto& header : headers) {
        // A null value would remove the header; an empty "x-uuid" must still be sent.
        request->setRawHeader(header.first, header.second.isNull() ? QByteArray("") : header.second);
    }
}

NetWorkReplyHolder* HttpMgr::post(QString url, QString body, int timeoutMilliseconds)
{
    // The body may hold a password: only the address is logged.
    qInfo("post url:%s, params:", qUtf8Printable(LogText::address(url)));
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    setFixedHeaders(&request);
    // Started at once: a play writes the settings and shows a reminder after asking for the sound's
    // details, which are answered meanwhile. A redirect is the answer.
    QNetworkReply* reply = RequestMaker::post(&_manager, request, body.toUtf8());
    if (!reply) {
        qCritical("reply is null");
        return nullptr;
    }
    return new NetWorkReplyHolder(reply, url, timeoutMilliseconds);
}

NetWorkDownloadReplyHolder* HttpMgr::download(QObject* parent, QString url, QString path, bool useDirCache,
                                              qint64 maxBytes)
{
    // A saved ringtone's path carries its name from the service.
    qInfo("download urlString:%s, path:%s", qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)),
          qUtf8Printable(LogText::bounded(path)));
    if (!NetWorkDownloadReplyHolder::isFetchable(QUrl(url, QUrl::TolerantMode))) {
        // Not even the cache is looked at; the holder reports the refusal from its event queue.
        return new NetWorkDownloadReplyHolder(parent, url, path, useDirCache, nullptr, maxBytes);
    }
    if (useDirCache && isFileAlreadyDownloaded(url, path)) {
        qInfo("isFileAlreadyDownloaded true");
        return new NetWorkDownloadReplyHolder(parent, url, path, true, nullptr, maxBytes);
    }
    // Redirects are followed, never from https down to http, and a hop to another host gets none of
    // the service's cookies.
    QNetworkReply* reply = RequestMaker::get(&_manager, QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    if (!reply) {
        qCritical("reply is null");
        return nullptr;
    }
    return new NetWorkDownloadReplyHolder(parent, url, path, useDirCache, reply, maxBytes);
}

NetWorkDownloadReplyHolder* downloadInstaller(QObject* parent, QString url, qint64 maxBytes)
{
    qInfo("downloadInstaller url:%s", qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)));
    return LazySingleton<HttpMgr>::instance()->download(parent, url, installerFolderPath(), true, maxBytes);
}

NetWorkDownloadReplyHolder* downloadInstaller(QObject* parent, QString url, QString filePath, qint64 maxBytes)
{
    qInfo("downloadInstaller url:%s", qUtf8Printable(NetWorkDownloadReplyHolder::loggable(url)));
    return LazySingleton<HttpMgr>::instance()->download(parent, url, filePath, false, maxBytes);
}
