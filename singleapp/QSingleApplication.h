#pragma once

#include "platform/system/UserRuntimeFolder.h"

#include <QApplication>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// The application object; keeps one running instance per user and executable file name.
// Main thread only. The running instance holds the instance lock while its server listens, so a
// later start that finds no answer (the instance is busy or stopped) still knows that it runs. The
// socket and lock live in the user's private runtime folder, never in a shared one; without one, or
// when the server cannot listen, the instance runs without a server and later starts run as further
// instances. It also makes the client's files private to the user (keepClientFilesPrivate,
// keepSettingsPrivate).
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int& argc, char** argv);
    ~QSingleApplication() override;

    bool isRunning() const;
    // Removes this instance's socket (never one that replaced it) and gives up the instance lock.
    void closeLocalServer();

    // Full path of the instance socket in the user's runtime folder; "" when there is none.
    QString socketPath() const;

signals:
    void signal_activateWindow();

private slots:
    void _newLocalConnection();

private:
    void _initLocalConnection();
    void _newLocalServer();
    // False while a live process holds the lock.
    bool takeInstanceLock();
    void reportRunning();

    bool _isRunning = false;
    QLocalServer* _localServer = nullptr; // a Qt child of this object
    QString _serverName;
    QString _socketPath;
    std::unique_ptr<QLockFile> _instanceLock;
    RuntimeFileIdentity _socket; // the socket file this instance made, null when none
};
