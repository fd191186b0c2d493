#include "app/QSingleApplication.h"

#include "platform/system/UserRuntimeFolder.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cstdio>

namespace {
const int kConnectTimeoutMs = 1000;
const int kPeerWaitMs = 2000;
const int kLockWaitMs = 5000;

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
    _initLocalConnection();
}

QSingleApplication::~QSingleApplication() = default;

bool QSingleApplication::isRunning() const
{
    return _isRunning;
}

void QSingleApplication::closeLocalServer()
{
    if (_localServer) {
        _localServer->close();
    }
}

QString QSingleApplication::socketPath() const
{
    return userRuntimeFilePath(_serverName);
}

void QSingleApplication::_initLocalConnection()
{
    _isRunning = false;
    qDebug(" _initLocalConnection _serverName:%s", qUtf8Printable(_serverName));

    // Starts at the same moment take turns: the first listens before the next one looks.
    QLockFile lock(socketPath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(kLockWaitMs);

    if (someoneAnswers(socketPath())) {
        std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
        _isRunning = true;
        return;
    }
    _newLocalServer();
}

void QSingleApplication::_newLocalServer()
{
    _localServer = new QLocalServer(this);
    connect(_localServer, SIGNAL(newConnection()), this, SLOT(_newLocalConnection()));
    qDebug(" _newLocalServer _serverName:%s", qUtf8Printable(_serverName));

    _localServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    if (_localServer->listen(path) || _localServer->serverError() != QAbstractSocket::AddressInUseError) {
        return;
    }
    // A socket file nobody answers on was left by an instance that ended abnormally.
    if (someoneAnswers(path)) {
        std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
        _isRunning = true;
        delete _localServer;
        _localServer = nullptr;
        return;
    }
    QLocalServer::removeServer(path);
    _localServer->listen(path);
}

void QSingleApplication::_newLocalConnection()
{
    QLocalSocket* socket = _localServer->nextPendingConnection();
    if (!socket) {
        return;
    }
    // The later start sends nothing; this ends when it disconnects.
    socket->waitForReadyRead(kPeerWaitMs);
    delete socket;
    emit signal_activateWindow();
}
