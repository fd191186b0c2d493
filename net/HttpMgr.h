#pragma once

#include "core/SingletonMgrBase.h"
#include "net/DownloadLimits.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

class NetWorkDownloadReplyHolder;
class NetWorkReplyHolder;
class QNetworkRequest;

// The client's one HTTP client: service requests as form POSTs with the fixed headers, file
// downloads as plain GETs that follow redirects. Every request shares its one manager, connection
// pool and cookie store (bounded, in memory only) and is made by RequestMaker, with its rules.
class HttpMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static HttpMgr* makeInstance();
    ~HttpMgr() override;

    // A time-out of 0 or less means none. The caller owns the holder.
    NetWorkReplyHolder* post(QString url, QString body, int timeoutMilliseconds);
    // With useDirCache, path is a folder and the file is named after the address. maxBytes is the
    // most the download may bring (its kind's bound in DownloadLimits).
    NetWorkDownloadReplyHolder* download(QObject* parent, QString url, QString path, bool useDirCache,
                                         qint64 maxBytes);

    // The fixed service headers in the order they are sent; the web view sends the same set.
    static QList<QPair<QByteArray, QByteArray>> fixedHeaders();
    static void setFixedHeaders(QNetworkRequest* request);
    // Only printable ASCII may go into a header line.
    static bool isHeaderSafeToken(const QString& token);

private:
    HttpMgr();
    // The host's address for the headers, looked up again once it is a second old.
    static QString hardwareAddress();

    QNetworkAccessManager _manager;
};

// Into the installer folder, cached by address.
NetWorkDownloadReplyHolder* downloadInstaller(QObject* parent, QString url,
                                              qint64 maxBytes = DownloadLimits::kInstallerBytes);
// Straight to filePath (a saved ringtone), which only a complete download replaces.
NetWorkDownloadReplyHolder* downloadInstaller(QObject* parent, QString url, QString filePath,
                                              qint64 maxBytes = DownloadLimits::kRingtoneBytes);
