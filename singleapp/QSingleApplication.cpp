#include "singleapp/QSingleApplication.h"

#include "core/AppPaths.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cstdio>

namespace {
const int kConnectTimeoutMs = 1000;
const int kPeerWaitMs = 2000;

bool someoneAnswers(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    return socket.waitForConnected(kConnectTimeoutMs);
}
} // namespace

QSingleApplication::QSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv), _serverName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
{
    // Before anything is written: the instance socket's own folder may be one of the client's.
    keepClientFilesPrivate();
    keepSettingsPrivate();
    _socketPath = userRuntimeFilePath(_serverName);
    _initLocalConnection();
}

QSingleApplication::~QSingleApplication()
{
    closeLocalServer();
}

bool QSingleApplication::isRunning() const
{
    return _isRunning;
}

void QSingleApplication::closeLocalServer()
{
    if (_localServer) {
        // First, so that no later start connects to a server that is going away.
        removeRuntimeFileIfSame(socketPath(), _socket);
        _socket = {};
        _localServer->close();
    }
    _instanceLock.reset();
}

QString QSingleApplication::socketPath() const
{
    return _socketPath;
}

void QSingleApplication::_initLocalConnection()
{
    _isRunning = false;
    qDebug(" _initLocalConnection _serverName:%s", qUtf8Printable(_serverName));

    if (_socketPath.isEmpty()) {
        qWarning("no private folder for the instance socket; running as a further instance");
        return;
    }
    if (someoneAnswers(socketPath()) || !takeInstanceLock()) {
        reportRunning();
        return;
    }
    _newLocalServer();
}

bool QSingleApplication::takeInstanceLock()
{
    _instanceLock = std::make_unique<QLockFile>(socketPath() + QStringLiteral(".lock"));
    // Only a lock whose process has ended is stale, however long the instance runs.
    _instanceLock->setStaleLockTime(0);
    if (_instanceLock->tryLock(0)) {
        return true;
    }
    const bool heldByAnother = _instanceLock->error() == QLockFile::LockFailedError;
    _instanceLock.reset();
    if (!heldByAnother) {
        qWarning("instance lock cannot be made; starting without it");
    }
    return !heldByAnother;
}

void QSingleApplication::reportRunning()
{
    std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
    _isRunning = true;
}

void QSingleApplication::_newLocalServer()
{
    _localServer = new QLocalServer(this);
    connect(_localServer, SIGNAL(newConnection()), this, SLOT(_newLocalConnection()));
    qDebug(" _newLocalServer _serverName:%s", qUtf8Printable(_serverName));

    // Listens under a name of its own and then moves the socket into place: what sits at the shared
    // path was left by an instance that has ended (this one holds the lock), and the server's own
    // clean-up never touches the shared path, which may have been replaced by then.
    _localServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    const QString ownPath = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    bool listening = _localServer->listen(ownPath);
    if (!listening && _localServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(ownPath);
        listening = _localServer->listen(ownPath);
    }
    const RuntimeFileIdentity made = listening ? runtimeFileIdentity(ownPath) : RuntimeFileIdentity();
    if (listening && moveRuntimeFileOver(ownPath, path)) {
        _socket = made;
        return;
    }
    // Without a server no later start can reach this one: the lock goes too, so that they run as
    // further instances instead of taking this one for a running one that never answers.
    qWarning("instance socket cannot be made; later starts run as further instances");
    _localServer->close();
    _instanceLock.reset();
}

void QSingleApplication::_newLocalConnection()
{
    std::unique_ptr<QLocalSocket> socket(_localServer->nextPendingConnection());
    if (!socket) {
        return;
    }
    // The later start sends nothing; this ends when it disconnects.
    socket->waitForReadyRead(kPeerWaitMs);
    socket.reset();
    emit signal_activateWindow();
}
