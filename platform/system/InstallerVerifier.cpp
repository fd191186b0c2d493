#include "platform/system/InstallerVerifier.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const char kToolName[] = "osslsigncode";
// Its report of one file is a few kilobytes; more is not the tool we mean.
const qint64 kMaxOutput = 256 * 1024;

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
} // namespace

InstallerVerifier::InstallerVerifier(QString caFile, QString leafSha256, QObject* parent)
    : QObject(parent), _caFile(std::move(caFile)), _leafSha256(std::move(leafSha256))
{
    _timeout.setSingleShot(true);
    connect(&_timeout, &QTimer::timeout, this, [this] {
        qWarning("InstallerVerifier: the signature check timed out");
        finish(Result::TimedOut);
    });
}

InstallerVerifier::~InstallerVerifier()
{
    stopTool();
}

void InstallerVerifier::setToolForTesting(const QString& program)
{
    toolOverride() = program;
}

void InstallerVerifier::setTimeoutForTesting(int milliseconds)
{
    timeoutOverride() = milliseconds;
}

bool InstallerVerifier::isRunning() const
{
    return _tool || _timeout.isActive();
}

void InstallerVerifier::verify(const QString& filePath)
{
    stopTool();
    ++_run;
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
    const QString program = toolOverride().isEmpty()
                                ? QStandardPaths::findExecutable(QString::fromLatin1(kToolName))
                                : toolOverride();
    if (program.isEmpty()) {
        qWarning("InstallerVerifier: %s is not installed", kToolName);
        finishLater(Result::NoTool);
        return;
    }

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
                }
                finish(verified ? Result::Verified : Result::Rejected);
            });
    // Offline: no revocation lists fetched; the time stamp (if any) is checked locally.
    const QStringList arguments = {QStringLiteral("verify"),
                                   QStringLiteral("-in"),
                                   file.absoluteFilePath(),
                                   QStringLiteral("-CAfile"),
                                   _caFile,
                                   QStringLiteral("-require-leaf-hash"),
                                   QStringLiteral("sha256:") + _leafSha256.toLower(),
                                   QStringLiteral("-ignore-cdp"),
                                   QStringLiteral("-ignore-crl")};
    _timeout.start(timeoutOverride() > 0 ? timeoutOverride() : kTimeoutMs);
    tool->start(program, arguments, QIODevice::ReadOnly);
}

void InstallerVerifier::finish(Result result)
{
    _timeout.stop();
    stopTool();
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
