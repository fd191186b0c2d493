#include "platform/system/InstallerVerifier.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kToolName[] = "osslsigncode";
// Its report of one file is a few kilobytes; more is not the tool we mean.
const qint64 kMaxOutput = 256 * 1024;
// Copied per event-loop turn: a few milliseconds of work.
const int kCopyPiece = 1024 * 1024;
// How every comment style of a signed script ends its signature block ("# SIG # End signature
// block" in a PowerShell script).
const QByteArray kBlockEnd = QByteArrayLiteral("End signature block");

QString& toolOverride()
{
    static QString program;
    return program;
}

int& timeoutOverride()
{
    static int milliseconds = 0;
    return milliseconds;
}

bool isSha256Hex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

void closeFd(int* fd)
{
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}
} // namespace

InstallerVerifier::InstallerVerifier(QString caFile, QString leafSha256, QObject* parent)
    : QObject(parent), _caFile(std::move(caFile)), _leafSha256(std::move(leafSha256))
{
    _timeout.setSingleShot(true);
    connect(&_timeout, &QTimer::timeout, this, [this] {
        qWarning("InstallerVerifier: the signature check timed out");
        finish(Result::TimedOut);
    });
    _copyTimer.setInterval(0);
    connect(&_copyTimer, &QTimer::timeout, this, &InstallerVerifier::copyStep);
}

InstallerVerifier::~InstallerVerifier()
{
    stopTool();
    stopCopy();
}

void InstallerVerifier::setToolForTesting(const QString& program)
{
    toolOverride() = program;
}

void InstallerVerifier::setTimeoutForTesting(int milliseconds)
{
    timeoutOverride() = milliseconds;
}

QString InstallerVerifier::copyFolder()
{
    return joinPath(installerFolderPath(), QStringLiteral("verified"));
}

bool InstallerVerifier::isRunning() const
{
    return _tool || _timeout.isActive() || _copyTimer.isActive();
}

void InstallerVerifier::verify(const QString& filePath)
{
    stopTool();
    stopCopy();
    ++_run;
    _checked = CheckedInstaller();
    if (_caFile.isEmpty() || !QFileInfo(_caFile).isFile() || !isSha256Hex(_leafSha256)) {
        qWarning("InstallerVerifier: no publisher pin configured");
        finishLater(Result::NoPin);
        return;
    }
    const QFileInfo file(filePath);
    if (!file.isFile() || !file.isReadable()) {
        finishLater(Result::NoFile);
        return;
    }
    _program = toolOverride().isEmpty() ? QStandardPaths::findExecutable(QString::fromLatin1(kToolName))
                                        : toolOverride();
    if (_program.isEmpty()) {
        qWarning("InstallerVerifier: %s is not installed", kToolName);
        finishLater(Result::NoTool);
        return;
    }
    if (!startCopy(file.absoluteFilePath())) {
        qWarning("InstallerVerifier: the installer cannot be copied for its check");
        stopCopy();
        finishLater(Result::NoCopy);
        return;
    }
    _copyTimer.start();
}

bool InstallerVerifier::startCopy(const QString& source)
{
    const QString folder = copyFolder();
    if (!makePrivateFolder(folder)) {
        return false;
    }
    // Copies of earlier updates have served (their client is gone); each may be large.
    const QDir copies(folder);
    for (const QString& name : copies.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        ::unlink(QFile::encodeName(copies.filePath(name)).constData());
    }
    // The same file name: the tool tells a script by its suffix.
    _copyPath = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    const QByteArray copy = QFile::encodeName(_copyPath);
    struct stat existing;
    if (::lstat(copy.constData(), &existing) == 0) {
        return false;
    }
    _source = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (_source < 0 || ::fstat(_source, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // Executable from the start: a later change of mode would move its change time.
    _copy = ::open(copy.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (_copy < 0 || ::fchmod(_copy, 0700) != 0) {
        return false;
    }
    _copied = 0;
    _blockEnd = -1;
    _searchTail.clear();
    return true;
}

void InstallerVerifier::copyStep()
{
    QByteArray piece(kCopyPiece, Qt::Uninitialized);
    ssize_t got = -1;
    do {
        got = ::read(_source, piece.data(), size_t(piece.size()));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        copyDone(got == 0);
        return;
    }
    piece.truncate(int(got));
    if (_blockEnd < 0) {
        const QByteArray searched = _searchTail + piece;
        const int at = searched.indexOf(kBlockEnd);
        if (at >= 0) {
            _blockEnd = _copied - _searchTail.size() + at + kBlockEnd.size();
        } else {
            _searchTail = searched.right(kBlockEnd.size() - 1);
        }
    }
    if (!writeAll(_copy, piece.constData(), piece.size())) {
        copyDone(false);
        return;
    }
    _copied += piece.size();
}

void InstallerVerifier::copyDone(bool copied)
{
    _copyTimer.stop();
    closeFd(&_source);
    copied = copied && ::fsync(_copy) == 0;
    if (copied) {
        _candidate = CheckedInstaller::ofOpenFile(_copy, _copyPath);
    }
    // What may follow the block's end marker: its own line end, nothing more.
    const qint64 trailing = _blockEnd < 0 ? -1 : _copied - _blockEnd;
    QByteArray after;
    if (copied && trailing > 0 && trailing <= 2) {
        after.resize(int(trailing));
        copied = ::pread(_copy, after.data(), size_t(after.size()), _blockEnd) == after.size();
    }
    closeFd(&_copy);
    if (!copied || _candidate.isNull()) {
        qWarning("InstallerVerifier: the installer cannot be copied for its check");
        finish(Result::NoCopy);
        return;
    }
    if (trailing < 0 || trailing > 2 || !(after.isEmpty() || after == "\n" || after == "\r\n")) {
        qWarning("InstallerVerifier: the installer does not end with its signature block");
        finish(Result::Rejected);
        return;
    }
    startTool();
}

void InstallerVerifier::startTool()
{
    auto* tool = new QProcess(this);
    _tool = tool;
    tool->setProcessChannelMode(QProcess::MergedChannels);
    tool->setStandardInputFile(QProcess::nullDevice());
    const quint64 run = _run;
    connect(tool, &QProcess::readyRead, this, [tool] {
        // Read and dropped: only the exit status counts, but a full pipe would stall the tool.
        if (tool->readAll().size() > kMaxOutput) {
            tool->kill();
        }
    });
    connect(tool, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (run == _run && error == QProcess::FailedToStart) {
            qWarning("InstallerVerifier: %s cannot be started", kToolName);
            finish(Result::NoTool);
        }
    });
    connect(tool, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, run](int exitCode, QProcess::ExitStatus status) {
                if (run != _run) {
                    return;
                }
                const bool verified = status == QProcess::NormalExit && exitCode == 0;
                if (!verified) {
                    qWarning("InstallerVerifier: signature rejected (status %d)", exitCode);
                    finish(Result::Rejected);
                } else if (!_candidate.isUnchanged()) {
                    qWarning("InstallerVerifier: the installer changed while it was checked");
                    finish(Result::Rejected);
                } else {
                    _checked = _candidate;
                    finish(Result::Verified);
                }
            });
    // Offline: no revocation lists fetched; the time stamp (if any) is checked locally.
    const QStringList arguments = {QStringLiteral("verify"),
                                   QStringLiteral("-in"),
                                   _copyPath,
                                   QStringLiteral("-CAfile"),
                                   _caFile,
                                   QStringLiteral("-require-leaf-hash"),
                                   QStringLiteral("sha256:") + _leafSha256.toLower(),
                                   QStringLiteral("-ignore-cdp"),
                                   QStringLiteral("-ignore-crl")};
    _timeout.start(timeoutOverride() > 0 ? timeoutOverride() : kTimeoutMs);
    tool->start(_program, arguments, QIODevice::ReadOnly);
}

void InstallerVerifier::discardCopy()
{
    if (!_copyPath.isEmpty()) {
        ::unlink(QFile::encodeName(_copyPath).constData());
        _copyPath.clear();
    }
    _candidate = CheckedInstaller();
    _checked = CheckedInstaller();
}

void InstallerVerifier::finish(Result result)
{
    _timeout.stop();
    stopTool();
    if (result != Result::Verified) {
        discardCopy();
    }
    emit signal_finished(result);
}

void InstallerVerifier::finishLater(Result result)
{
    const quint64 run = _run;
    // A mark that it runs, so isRunning holds until the report is out.
    _timeout.start(timeoutOverride() > 0 ? timeoutOverride() : kTimeoutMs);
    QMetaObject::invokeMethod(
        this,
        [this, run, result] {
            if (run == _run) {
                finish(result);
            }
        },
        Qt::QueuedConnection);
}

void InstallerVerifier::stopTool()
{
    QProcess* tool = _tool.data();
    _tool = nullptr;
    if (!tool) {
        return;
    }
    tool->disconnect(this);
    if (tool->state() != QProcess::NotRunning) {
        tool->kill();
        tool->waitForFinished(1000);
    }
    // Later: this may run inside the tool's own finished signal.
    tool->deleteLater();
}

void InstallerVerifier::stopCopy()
{
    _copyTimer.stop();
    closeFd(&_source);
    closeFd(&_copy);
    // A copy that was not (or not yet) verified is of no use; a verified one may be running.
    if (_checked.isNull()) {
        discardCopy();
    }
}
