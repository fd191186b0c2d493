#pragma once

#include "platform/system/UserRuntimeFolder.h"

#include <QApplication>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// The application object; keeps one running instance per user and executable file name.
// Main thread only. The running instance holds the instance lock until its server is closed, so a
// later start that finds no answer (the instance is busy or stopped) still knows that it runs.
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int& argc, char** argv);
    ~QSingleApplication() override;

    bool isRunning() const;
    // Removes this instance's socket (never one that replaced it) and gives up the instance lock.
    void closeLocalServer();

    // Full path of the instance socket in the user's runtime folder.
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
    std::unique_ptr<QLockFile> _instanceLock;
    RuntimeFileIdentity _socket; // the socket file this instance made, null when none
};
