#include "net/NetWorkDownloadReplyHolder.h"

#include "core/AppPaths.h"
#include "core/ErrorCodes.h"
#include "core/Helpers.h"
#include "core/LogText.h"
#include "core/SavedFileName.h"
#include "net/DownloadLimits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtDebug>
#include <cerrno>

namespace {
int stallTimeoutMs = NetWorkDownloadReplyHolder::kStallTimeoutMs;

unsigned long long addressOf(const void* object)
{
    return static_cast<unsigned long long>(reinterpret_cast<quintptr>(object));
}

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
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
    // An outside text in a file name, if a tame one: through the one door all of them pass.
    return SavedFileName::fromText(hash + QLatin1Char('.') + suffix, QString(), hash,
                                   SavedFileName::kLongestIn255);
}

QString NetWorkDownloadReplyHolder::cacheFilePath(const QString& url, const QString& dirPath)
{
    return joinPath(dirPath, cacheFileName(url));
}

QString NetWorkDownloadReplyHolder::tempFilePath(const QString& targetPath)
{
    return PendingFile::temporaryPathOf(targetPath);
}

bool NetWorkDownloadReplyHolder::isFetchable(const QUrl& url)
{
    return url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty();
}

QString NetWorkDownloadReplyHolder::loggable(const QString& url)
{
    return LogText::address(url);
}

void NetWorkDownloadReplyHolder::removeStaleTempFiles(const QString& folder)
{
    PendingFile::sweep(folder);
}

void NetWorkDownloadReplyHolder::setStallTimeoutForTesting(int milliseconds)
{
    stallTimeoutMs = milliseconds > 0 ? milliseconds : kStallTimeoutMs;
}

NetWorkDownloadReplyHolder::NetWorkDownloadReplyHolder(QObject* parent, QString url, QString path,
                                                       bool useDirCache, QNetworkReply* reply,
                                                       qint64 maxBytes)
    : QObject(parent), _url(std::move(url)), _path(std::move(path)), _reply(reply), _useDirCache(useDirCache),
      _maxBytes(maxBytes)
{
    // A saved ringtone's path carries its name from the service.
    qInfo("this:%llx, ctor url:%s, dirPath:%s", addressOf(this), qUtf8Printable(loggable(_url)),
          qUtf8Printable(LogText::bounded(_path)));
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));
    if (!isFetchable(QUrl(_url, QUrl::TolerantMode))) {
        // Refused before any file or cache look-up: a file: or qrc: answer would copy a local file.
        qWarning("this:%llx,refused address, not http(s):%s", addressOf(this),
                 qUtf8Printable(loggable(_url)));
        _state = State::Refused;
        if (_reply) {
            _reply->abort();
            releaseReply();
        }
        return;
    }
    if (_reply) {
        connect(_reply, &QNetworkReply::readyRead, this, &NetWorkDownloadReplyHolder::slot_readyRead);
        connect(_reply, &QNetworkReply::finished, this, &NetWorkDownloadReplyHolder::slot_finished);
        connect(_reply, &QNetworkReply::errorOccurred, this, &NetWorkDownloadReplyHolder::slot_error);
        connect(_reply, &QNetworkReply::downloadProgress, this,
                &NetWorkDownloadReplyHolder::slot_downloadProgress);
        // Headers count as something received; anything that arrives starts the stall time afresh.
        connect(_reply, &QNetworkReply::metaDataChanged, &_stallTimer, qOverload<>(&QTimer::start));
        // A declared length above the bound fails before any of the body is written.
        connect(_reply, &QNetworkReply::metaDataChanged, this,
                &NetWorkDownloadReplyHolder::checkDeclaredLength);
        _stallTimer.setSingleShot(true);
        _stallTimer.setInterval(stallTimeoutMs);
        connect(&_stallTimer, &QTimer::timeout, this, &NetWorkDownloadReplyHolder::onStalled);
        _stallTimer.start();
    }
    prepareFile();
}

NetWorkDownloadReplyHolder::~NetWorkDownloadReplyHolder()
{
    const RequestLogBudget::Scope counted(_logBudget);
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
        qInfo("this:%llx,download file path:%s", addressOf(this),
              qUtf8Printable(LogText::bounded(_finalPath)));
        if (QFile::exists(_finalPath)) {
            qInfo("this:%llx,file already exists", addressOf(this));
            _targetPath = _finalPath;
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ALREADY_EXISTS)));
            return;
        }
    } else {
        _finalPath = _path;
    }
    // The first write to a folder in this run clears what a killed process left there; later
    // ones need not list a folder of many cached pictures again.
    static QSet<QString> sweptFolders;
    const QString folder = QFileInfo(_finalPath).absolutePath();
    if (!sweptFolders.contains(folder)) {
        sweptFolders.insert(folder);
        removeStaleTempFiles(folder);
    }
    _pending = std::make_unique<PendingFile>(_finalPath);
    if (!_pending->open()) {
        qCritical("this:%llx,open download file failed:%s", addressOf(this),
                  qUtf8Printable(_pending->errorString()));
        return;
    }
    _targetPath = _pending->temporaryPath();
}

void NetWorkDownloadReplyHolder::saveAsUsersFile()
{
    if (_useDirCache) {
        return;
    }
    _directCommit = PendingFile::Commit::FreeName;
    _fileMode = 0666 & ~mode_t(userFileCreationMask());
}

void NetWorkDownloadReplyHolder::customEvent(QEvent* event)
{
    const RequestLogBudget::Scope counted(_logBudget);
    switch (int(event->type())) {
    case EVENT_TYPE_ON_START:
        qInfo("this:%llx,recv EVENT_TYPE_ON_START", addressOf(this));
        if (_state == State::Aborted) {
            qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
        } else if (_state == State::Refused) {
            fail(ErrorCodes::kSchemeRefused);
        } else if (_state == State::Waiting) {
            emitOnStartSignal();
            _state = State::Started;
        }
        break;
    case EVENT_TYPE_ON_ALREADY_EXISTS:
        qInfo("this:%llx,recv EVENT_TYPE_ON_ALREADY_EXISTS", addressOf(this));
        qInfo("this:%llx,emit signal_onSuccess url:%s", addressOf(this), qUtf8Printable(loggable(_url)));
        if (_state != State::Started) {
            qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
            return;
        }
        succeed();
        break;
    case EVENT_TYPE_ON_ABORT:
        emit signal_abort();
        deleteLater();
        break;
    default:
        break;
    }
}

void NetWorkDownloadReplyHolder::emitOnStartSignal()
{
    qInfo("emitOnStartSignal");
    emit signal_onStart();
}

void NetWorkDownloadReplyHolder::discardFile()
{
    if (_pending) {
        _pending->discard();
    }
}

void NetWorkDownloadReplyHolder::releaseReply()
{
    _stallTimer.stop();
    if (_reply) {
        // Possibly inside one of the reply's own signals.
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
}

void NetWorkDownloadReplyHolder::slot_readyRead()
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (!isLive() || !_reply) {
        return;
    }
    _stallTimer.start();
    const QByteArray data = _reply->readAll();
    _received += data.size();
    if (_received > _maxBytes) {
        failTooLarge();
        return;
    }
    if (!hasFile()) {
        return;
    }
    QFile& file = _pending->file();
    if (file.write(data) != data.size() || !file.flush()) {
        qCritical("this:%llx,write download file failed:%s", addressOf(this),
                  qUtf8Printable(file.errorString()));
        discardFile();
    }
}

void NetWorkDownloadReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (!isLive() || !_reply) {
        return;
    }
    _stallTimer.start();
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
    emit signal_downloadProgress(double(bytesReceived) / double(bytesTotal) * 100.0, bytesReceived,
                                 bytesTotal);
}

void NetWorkDownloadReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    const RequestLogBudget::Scope counted(_logBudget);
    qCritical("this:%llx,slot_error, code:%d", addressOf(this), int(code));
    discardFile();
    if (!isLive()) {
        qInfo("this:%llx,shouldAbort is true, no need to emit signal", addressOf(this));
        return;
    }
    fail(-int(code));
}

void NetWorkDownloadReplyHolder::onStalled()
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (!isLive()) {
        return;
    }
    qCritical("this:%llx,nothing received for %d ms", addressOf(this), _stallTimer.interval());
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    discardFile();
    fail(ErrorCodes::kTransferStalled);
}

void NetWorkDownloadReplyHolder::checkDeclaredLength()
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (!isLive() || !_reply) {
        return;
    }
    // Redirects are followed: only the answer that carries the file counts.
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300 && status.toInt() <= 399) {
        return;
    }
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > _maxBytes) {
        failTooLarge();
    }
}

void NetWorkDownloadReplyHolder::failTooLarge()
{
    qCritical("this:%llx,download larger than %lld bytes, url:%s", addressOf(this), _maxBytes,
              qUtf8Printable(loggable(_url)));
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    discardFile();
    fail(ErrorCodes::kReplyTooLarge);
}

bool NetWorkDownloadReplyHolder::enterEnded()
{
    const bool started = _state == State::Started;
    _state = State::Ended;
    if (started) {
        return true;
    }
    QPointer<NetWorkDownloadReplyHolder> self(this);
    emitOnStartSignal();
    return !self.isNull();
}

void NetWorkDownloadReplyHolder::fail(int errorCode)
{
    if (!enterEnded()) {
        return;
    }
    qInfo("this:%llx,signal_onFailure, url:%s", addressOf(this), qUtf8Printable(loggable(_url)));
    QPointer<NetWorkDownloadReplyHolder> self(this);
    emit signal_onFailure(errorCode);
    if (self) {
        onFinished();
    }
}

void NetWorkDownloadReplyHolder::succeed()
{
    if (!enterEnded()) {
        return;
    }
    qInfo("this:%llx,signal_onSuccess, url:%s", addressOf(this), qUtf8Printable(loggable(_url)));
    QPointer<NetWorkDownloadReplyHolder> self(this);
    emit signal_onSuccess(_targetPath);
    if (self) {
        onFinished();
    }
}

void NetWorkDownloadReplyHolder::slot_finished()
{
    const RequestLogBudget::Scope counted(_logBudget);
    qInfo("this:%llx,slot_finished", addressOf(this));
    if (!isLive()) {
        qInfo("this:%llx,already handled in error", addressOf(this));
        return;
    }
    slot_readyRead();
    if (!isLive()) {
        return; // the last of the body passed the bound
    }
    // Redirects are followed; whatever answer is left must be a 2xx over http(s) to count as the file.
    const QVariant status = _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (_reply && !isFetchable(_reply->url())) {
        qCritical("this:%llx,redirected away from http(s)", addressOf(this));
        discardFile();
        fail(ErrorCodes::kSchemeRefused);
        return;
    }
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
        qCritical("this:%llx,unexpected answer status:%d", addressOf(this), status.toInt());
        discardFile();
        fail(status.isValid() ? -int(QNetworkReply::UnknownContentError)
                              : -int(QNetworkReply::ProtocolUnknownError));
        return;
    }
    if (!hasFile()) {
        qCritical("this:%llx,mvTempFileFinal failed", addressOf(this));
        fail(ErrorCodes::kDownloadFileError);
        return;
    }
    qInfo("this:%llx,mvTempFileOfficial", addressOf(this));
    // A cache file never replaces another: the same address finished by another holder first is
    // just as good.
    bool placed = _pending->commit(_useDirCache ? PendingFile::Commit::KeepOther : _directCommit, _fileMode);
    _targetPath = placed ? _pending->committedPath() : _finalPath;
    // The name the file took, which a free name makes another than the one asked for.
    if (placed) {
        qInfo("this:%llx,final finalFilePath:%s", addressOf(this),
              qUtf8Printable(LogText::bounded(_targetPath)));
    }
    if (!placed) {
        placed = _useDirCache && _pending->error() == EEXIST;
        if (!placed) {
            qCritical("this:%llx,place download file failed:%s", addressOf(this),
                      qUtf8Printable(_pending->errorString()));
        }
    }
    qInfo("slot_finished filePath:%s", qUtf8Printable(LogText::bounded(_targetPath)));
    if (!placed || !QFile::exists(_targetPath)) {
        qCritical("this:%llx,mvTempFileFinal failed", addressOf(this));
        fail(ErrorCodes::kDownloadFileError);
        return;
    }
    succeed();
}

void NetWorkDownloadReplyHolder::onFinished()
{
    qInfo("this:%llx,onFinished", addressOf(this));
    if (hasFile()) {
        // Only a complete file takes its place.
        qInfo("this:%llx,closeFile", addressOf(this));
        qInfo("this:%llx,close downloadfile", addressOf(this));
        discardFile();
    }
    releaseReply();
    qInfo("this:%llx,signal_onFinish, url:%s", addressOf(this), qUtf8Printable(loggable(_url)));
    emit signal_onFinish();
    // The last signal is out: a caller that lives as long as the process collects no holders.
    deleteLater();
}

void NetWorkDownloadReplyHolder::abort()
{
    qInfo("this:%llx,abort", addressOf(this));
    if (_state == State::Ended || _state == State::Aborted) {
        return;
    }
    _state = State::Aborted;
    if (!_reply) {
        // Pending start and already-exists events go with the holder: no signal follows.
        deleteLater();
        return;
    }
    _reply->disconnect(this);
    _reply->abort();
    discardFile();
    qInfo("this:%llx,after real abort, network reply:QNetworkReply dies", addressOf(this));
    releaseReply();
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
}
