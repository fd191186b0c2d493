#include "net/NetWorkDownloadReplyHolder.h"

#include "core/AppPaths.h"
#include "core/ErrorCodes.h"
#include "core/Helpers.h"
#include "core/LogText.h"
#include "net/DownloadLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QtDebug>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const char kTempMark[] = ".tuvo";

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

// Whether the open file carries the client's mark for the target name.
bool isMarkedFor(int fd, const QByteArray& targetName)
{
    QByteArray value(targetName.size() + 1, '\0');
    const ssize_t got =
        ::fgetxattr(fd, NetWorkDownloadReplyHolder::kLeftoverMark, value.data(), size_t(value.size()));
    return got == ssize_t(targetName.size()) && value.left(int(got)) == targetName;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes a leftover of a killed download: a regular file of this user's, with one link, that
// carries the mark its download set for targetName and that no open file holds locked (the lock
// dies with its process). Anything else stays, whatever its name: in a folder shared with others
// a name proves nothing.
void removeIfOwnLeftover(const QString& path, const QByteArray& targetName)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named;
    // Looked at before it is opened: a FIFO or a device is never opened.
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
        return;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat held;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_nlink == 1 && isMarkedFor(fd, targetName) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(name.constData(), &named) == 0 && sameFile(held, named)) {
        qInfo("remove stale temporary file:%s", qUtf8Printable(LogText::bounded(QFileInfo(path).fileName())));
        ::unlink(name.constData());
    }
    ::close(fd);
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
    static const QRegularExpression tempName(
        QStringLiteral("\\.tuvo\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.tuvo{*}")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = tempName.match(name);
        if (match.hasMatch()) {
            removeIfOwnLeftover(dir.filePath(name), QFile::encodeName(name.left(match.capturedStart())));
        }
    }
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
    _targetPath = tempFilePath(_finalPath);
    if (!openTempFile()) {
        qCritical("this:%llx,open download file failed:%s", addressOf(this),
                  qUtf8Printable(_file.errorString()));
    }
}

bool NetWorkDownloadReplyHolder::openTempFile()
{
    _file.setFileName(_targetPath);
    // Held while the file is open, so that a sweep in another process sees the file is in use; and
    // only what carries the mark is ever swept (on a file system without extended attributes a
    // killed download's file simply stays).
    const QByteArray targetName = QFile::encodeName(QFileInfo(_finalPath).fileName());
    const auto lockAndMark = [&targetName](int fd) {
        ::flock(fd, LOCK_EX | LOCK_NB);
        ::fsetxattr(fd, kLeftoverMark, targetName.constData(), size_t(targetName.size()), 0);
    };
    // Made without a name in its folder, locked and marked, and only then named: a process killed
    // at any moment leaves nothing, or a file with its mark. A loaded machine often stops a process
    // right after a system call, so a kill between making a named file and marking it was common.
    const QByteArray folder = QFile::encodeName(QFileInfo(_targetPath).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        lockAndMark(fd);
        // Named through its /proc entry: linking the descriptor itself needs a privilege.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(_targetPath).constData(),
                     AT_SYMLINK_FOLLOW) != 0 ||
            !_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        return true;
    }
    // A file system without nameless files.
    if (!_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    lockAndMark(_file.handle());
    return true;
}

void NetWorkDownloadReplyHolder::customEvent(QEvent* event)
{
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
    if (_file.isOpen()) {
        _file.close();
        // By its path: a file opened from its descriptor does not know its name.
        QFile::remove(_targetPath);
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
    if (!_file.isOpen()) {
        return;
    }
    if (_file.write(data) != data.size() || !_file.flush()) {
        qCritical("this:%llx,write download file failed:%s", addressOf(this),
                  qUtf8Printable(_file.errorString()));
        discardFile();
    }
}

void NetWorkDownloadReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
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
    if (!_file.isOpen()) {
        qCritical("this:%llx,mvTempFileFinal failed", addressOf(this));
        fail(ErrorCodes::kDownloadFileError);
        return;
    }
    qInfo("this:%llx,mvTempFileOfficial", addressOf(this));
    qInfo("this:%llx,final finalFilePath:%s", addressOf(this), qUtf8Printable(LogText::bounded(_finalPath)));
    bool placed = false;
    if (_useDirCache) {
        // Never replaces: the same address finished by another holder first is just as good.
        placed = QFile::rename(_targetPath, _finalPath) || QFile::exists(_finalPath);
    } else {
        placed = std::rename(QFile::encodeName(_targetPath).constData(),
                             QFile::encodeName(_finalPath).constData()) == 0;
    }
    QFile::remove(_targetPath);
    // The mark is for leftovers only: once named the final file, it goes. Killed in between, the
    // final file keeps a mark that no sweep looks at; before, a leftover without one stayed for good.
    ::fremovexattr(_file.handle(), kLeftoverMark);
    _file.close();
    _targetPath = _finalPath;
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
    if (_file.isOpen()) {
        qInfo("this:%llx,closeFile", addressOf(this));
        _file.flush();
        qInfo("this:%llx,close downloadfile", addressOf(this));
        _file.close();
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
