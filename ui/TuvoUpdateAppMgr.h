#pragma once

#include "net/UpdateInfo.h"
#include "shell/BaseMainWidget.h"

#include <QPointer>
#include <QScopedPointer>

class InstallerVerifier;
class NetWorkDownloadReplyHolder;

namespace Ui {
class TuvoUpdateAppMgr;
}

// The update window: downloads the installer with a progress bar, has its code signature
// verified on a private copy, starts that very copy as a process of its own and tells the hub,
// which ends the client. Main
// thread only; application-modal; deletes itself when closed. The download holder and the
// verifier are its Qt children.
//
// States and their moves:
// | from        | on                                   | to          |
// |-------------|--------------------------------------|-------------|
// | Idle        | upgrade with an address              | Downloading |
// | Downloading | download succeeded                   | Verifying   |
// | Downloading | download failed                      | Asking      |
// | Verifying   | verified and started                 | Started (signal, window closed) |
// | Verifying   | not verified, or did not start       | Asking (file and copy removed) |
// | Asking      | retry confirmed                      | Downloading |
// | Asking      | retry declined or its box not opened | Idle        |
// | any         | close confirmed                      | download aborted, window closed |
// The retry box does not open while another box waits or once the event loop has ended.
class TuvoUpdateAppMgr : public BaseMainWidget
{
    Q_OBJECT
public:
    enum class State
    {
        Idle,
        Downloading,
        Verifying,
        Asking,
        Started,
    };

    explicit TuvoUpdateAppMgr(QWidget* parent = nullptr);
    ~TuvoUpdateAppMgr() override;

    void upgrade(const UpdateInfo& info);

    State state() const { return _state; }
    int progress() const;

signals:
    void signal_UpdateAppSuccess();

private slots:
    void on_pushButtonClose_clicked();
    void slot_onStart_download();
    void slot_onFinish_download();
    void slot_onSuccess_download(QString filePath);
    void slot_onFailure_download(int errorCode);
    void slot_downloadProgress_download(double percent, qlonglong, qlonglong);

private:
    void onVerified(bool verified, const char* why);

    QScopedPointer<Ui::TuvoUpdateAppMgr> ui;
    QPointer<NetWorkDownloadReplyHolder> _download;
    UpdateInfo _info;
    InstallerVerifier* _verifier = nullptr;
    QString _installerPath;
    State _state = State::Idle;
};
