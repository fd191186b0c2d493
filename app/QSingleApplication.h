#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;

// The application object; keeps one running instance per user and executable file name.
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int& argc, char** argv);
    ~QSingleApplication() override;

    bool isRunning() const;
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

    bool _isRunning = false;
    QLocalServer* _localServer = nullptr;
    QString _serverName;
};
