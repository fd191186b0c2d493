#include "net/NetWorkDownloadReplyHolder.h"

#include "core/AppPaths.h"
#include "core/Helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QtDebug>
#include <cstdio>

namespace {
const char kTempMark[] = ".tuvo";

unsigned long long addressOf(const void* object)
{
    return static_cast<unsigned long long>(reinterpret_cast<quintptr>(object));
}
} // namespace

bool isFileAlreadyDownloaded(const QString& url, const QString& dirPath)
{
    return QFile::exists(NetWorkDownloadReplyHolder::cacheFilePath(url, dirPath));
}

QString NetWorkDownloadReplyHolder::cacheFileName(const QString& url)
{
    const QString fileName = QUrl(url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    const int point = fileName.lastIndexOf(QLatin1Char('.'));
    const QString hash = md5Hex(url);
    if (point < 0) {
        return hash;
    }
    // The suffix comes from outside: keep it only when it cannot change where the file goes.
    static const QRegularExpression safeSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString suffix = fileName.mid(point + 1);
    if (!safeSuffix.match(suffix).hasMatch()) {
        return hash;
    }
    return hash + QLatin1Char('.') + suffix;
}

QString NetWorkDownloadReplyHolder::cacheFilePath(const QString& url, const QString& dirPath)
{
    return joinPath(dirPath, cacheFileName(url));
}

QString NetWorkDownloadReplyHolder::tempFilePath(const QString& targetPath)
{
    return targetPath + QLatin1String(kTempMark) + QUuid::createUuid().toString(QUuid::WithBraces);
}

NetWorkDownloadReplyHolder::NetWorkDownloadReplyHolder(QObject* parent, QString url, QString path,
                                                       bool useDirCache, QNetworkReply* reply)
    : QObject(parent), _url(std::move(url)), _path(std::move(path)), _reply(reply), _useDirCache(useDirCache)
{
    qInfo("this:%llx, ctor url:%s, dirPath:%s", addressOf(this), qUtf8Printable(_url), qUtf8Printable(_path));
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));
    if (_reply) {
        connect(_reply, &QNetworkReply::readyRead, this, &NetWorkDownloadReplyHolder::slot_readyRead);
        connect(_reply, &QNetworkReply::finished, this, &NetWorkDownloadReplyHolder::slot_finished);
        connect(_reply, &QNetworkReply::errorOccurred, this, &NetWorkDownloadReplyHolder::slot_error);
        connect(_reply, &QNetworkReply::downloadProgress, this,
                &NetWorkDownloadReplyHolder::slot_downloadProgress);
    }
    prepareFile();
}

NetWorkDownloadReplyHolder::~NetWorkDownloadReplyHolder()
{
    qInfo("this:%llx,network reply:NetWorkDownloadReplyHolder dies", addressOf(this));
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        qInfo("this:%llx,network reply:QNetworkReply dies", addressOf(this));
        delete _reply.data();
    }
    // A cancelled transfer leaves nothing behind.
    discardFile();
}

void NetWorkDownloadReplyHolder::prepareFile()
{
    if (_useDirCache) {
        _finalPath = cacheFilePath(_url, _path);
        qInfo("this:%llx,download file path:%s", addressOf(this), qUtf8Printable(_finalPath));
        if (QFile::exists(_finalPath)) {
            qInfo("this:%llx,file already exists", addressOf(this));
            _targetPath = _finalPath;
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ALREADY_EXISTS)));
            return;
        }
    } else {
        _finalPath = _path;
    }
    _targetPath = tempFilePath(_finalPath);
    _file.setFileName(_targetPath);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCritical("this:%llx,open download file failed:%s", addressOf(this),
                  qUtf8Printable(_file.errorString()));
        _fileFailed = true;
    }
}

void NetWorkDownloadReplyHolder::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case EVENT_TYPE_ON_START:
        qInfo("this:%llx,recv EVENT_TYPE_ON_START", addressOf(this));
        if (shouldAbort) {
            qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
            return;
        }
        if (!_started) {
            emitOnStartSignal();
        }
        break;
    case EVENT_TYPE_ON_ALREADY_EXISTS:
        qInfo("this:%llx,recv EVENT_TYPE_ON_ALREADY_EXISTS", addressOf(this));
        qInfo("this:%llx,emit signal_onSuccess url:%s", addressOf(this), qUtf8Printable(_url));
        if (shouldAbort) {
            qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
            return;
        }
        emit signal_onSuccess(_targetPath);
        qInfo("this:%llx,emit signal_onFinish url:%s", addressOf(this), qUtf8Printable(_url));
        emit signal_onFinish();
        break;
    case EVENT_TYPE_ON_ABORT:
        emit signal_abort();
        break;
    default:
        break;
    }
}

void NetWorkDownloadReplyHolder::emitOnStartSignal()
{
    qInfo("emitOnStartSignal");
    _started = true;
    emit signal_onStart();
}

void NetWorkDownloadReplyHolder::discardFile()
{
    if (_file.isOpen()) {
        _file.close();
        _file.remove();
    }
}

void NetWorkDownloadReplyHolder::slot_readyRead()
{
    if (!_reply) {
        return;
    }
    const QByteArray data = _reply->readAll();
    if (_fileFailed || !_file.isOpen()) {
        return;
    }
    if (_file.write(data) != data.size() || !_file.flush()) {
        qCritical("this:%llx,write download file failed:%s", addressOf(this),
                  qUtf8Printable(_file.errorString()));
        _fileFailed = true;
    }
}

void NetWorkDownloadReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (_ended || !_reply) {
        return;
    }
    // The network stack reports a last (n, n) for an answer of unknown length; that is no total.
    // An error page or a redirect's own body is no progress of the file either.
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!_reply->header(QNetworkRequest::ContentLengthHeader).isValid() ||
        (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))) {
        bytesTotal = -1;
    }
    if (bytesTotal <= 0) {
        if (bytesTotal == -1) {
            qWarning("this:%llx,bytesTotal is -1", addressOf(this));
        }
        return;
    }
    if (shouldAbort) {
        qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
        return;
    }
    emit signal_downloadProgress(double(bytesReceived) / double(bytesTotal) * 100.0, bytesReceived,
                                 bytesTotal);
}

void NetWorkDownloadReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    qCritical("this:%llx,slot_error, code:%d", addressOf(this), int(code));
    _handledInError = true;
    discardFile();
    if (shouldAbort) {
        qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
        return;
    }
    fail(-int(code));
}

void NetWorkDownloadReplyHolder::fail(int errorCode)
{
    _ended = true;
    if (!_started) {
        emitOnStartSignal();
    }
    qInfo("this:%llx,signal_onFailure, url:%s", addressOf(this), qUtf8Printable(_url));
    emit signal_onFailure(errorCode);
    onFinished();
}

void NetWorkDownloadReplyHolder::slot_finished()
{
    qInfo("this:%llx,slot_finished", addressOf(this));
    if (_handledInError) {
        qInfo("this:%llx,already handled in error", addressOf(this));
        return;
    }
    if (shouldAbort) {
        discardFile();
        return;
    }
    slot_readyRead();
    // Redirects are followed; whatever answer is left must be a 2xx to count as the file.
    const QVariant status = _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
        qCritical("this:%llx,unexpected answer status:%d", addressOf(this), status.toInt());
        discardFile();
        fail(status.isValid() ? -int(QNetworkReply::UnknownContentError)
                              : -int(QNetworkReply::ProtocolUnknownError));
        return;
    }
    if (_fileFailed) {
        discardFile();
        qCritical("this:%llx,mvTempFileFinal failed", addressOf(this));
        fail(-999);
        return;
    }
    _file.close();
    qInfo("this:%llx,mvTempFileOfficial", addressOf(this));
    qInfo("this:%llx,final finalFilePath:%s", addressOf(this), qUtf8Printable(_finalPath));
    bool placed = false;
    if (_useDirCache) {
        // Never replaces: the same address finished by another holder first is just as good.
        placed = QFile::rename(_targetPath, _finalPath) || QFile::exists(_finalPath);
    } else {
        placed = std::rename(QFile::encodeName(_targetPath).constData(),
                             QFile::encodeName(_finalPath).constData()) == 0;
    }
    QFile::remove(_targetPath);
    _targetPath = _finalPath;
    qInfo("slot_finished filePath:%s", qUtf8Printable(_targetPath));
    if (!placed || !QFile::exists(_targetPath)) {
        qCritical("this:%llx,mvTempFileFinal failed", addressOf(this));
        fail(-999);
        return;
    }
    qInfo("this:%llx,signal_onSuccess, url:%s", addressOf(this), qUtf8Printable(_url));
    _ended = true;
    emit signal_onSuccess(_targetPath);
    onFinished();
}

void NetWorkDownloadReplyHolder::onFinished()
{
    qInfo("this:%llx,onFinished", addressOf(this));
    if (_file.isOpen()) {
        qInfo("this:%llx,closeFile", addressOf(this));
        _file.flush();
        qInfo("this:%llx,close downloadfile", addressOf(this));
        _file.close();
    }
    if (shouldAbort) {
        qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
        return;
    }
    qInfo("this:%llx,signal_onFinish, url:%s", addressOf(this), qUtf8Printable(_url));
    emit signal_onFinish();
}

void NetWorkDownloadReplyHolder::abort()
{
    qInfo("this:%llx,abort", addressOf(this));
    shouldAbort = true;
    if (!_reply) {
        return;
    }
    _reply->abort();
    discardFile();
    qInfo("this:%llx,after real abort, network reply:QNetworkReply dies", addressOf(this));
    _reply->disconnect(this);
    _reply->deleteLater();
    _reply = nullptr;
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
}
