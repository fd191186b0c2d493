#include "ui/TuvoUpdateAppMgr.h"

#include "core/AppConfig.h"
#include "core/ErrorCodes.h"
#include "core/LogText.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/system/CheckedInstaller.h"
#include "platform/system/InstallerLauncher.h"
#include "platform/system/InstallerVerifier.h"
#include "platform/windowsystem/WindowSystem.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ModalWaits.h"
#include "ui/TuvoUpdateAppMgrForm.h"

#include <QFile>
#include <QLabel>
#include <QMetaEnum>
#include <QProgressBar>
#include <QPushButton>

namespace {
const char kTitle[] = "升级提醒";
} // namespace

TuvoUpdateAppMgr::TuvoUpdateAppMgr(QWidget* parent) : BaseMainWidget(parent), ui(new Ui::TuvoUpdateAppMgr)
{
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(WindowSystem::windowFlags(Qt::Tool | Qt::FramelessWindowHint));
    setResizable(false);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    scaleWidget(this, false);
    scaleWidget(ui->pushButtonClose, true);
    scaleWidget(ui->label, true);
    scaleWidget(ui->widgetSlider, true);
    moveToScreenCenter();

    _verifier = new InstallerVerifier(AppConfig::installerCaFile(), AppConfig::installerLeafSha256(), this);
    connect(_verifier, &InstallerVerifier::signal_finished, this, [this](InstallerVerifier::Result result) {
        onVerified(result == InstallerVerifier::Result::Verified,
                   QMetaEnum::fromType<InstallerVerifier::Result>().valueToKey(int(result)));
    });
}

TuvoUpdateAppMgr::~TuvoUpdateAppMgr() = default;

int TuvoUpdateAppMgr::progress() const
{
    return ui->progressBar->value();
}

void TuvoUpdateAppMgr::upgrade(const UpdateInfo& info)
{
    qInfo("upgrade");
    if (info.downloadurl.isEmpty()) {
        return;
    }
    _info = info;
    _state = State::Downloading;
    // Addresses that are not http(s) are refused by the holder and end on the failure path.
    _download = downloadInstaller(this, info.downloadurl, DownloadLimits::kInstallerBytes);
    connect(_download, &NetWorkDownloadReplyHolder::signal_onStart, this,
            &TuvoUpdateAppMgr::slot_onStart_download);
    connect(_download, &NetWorkDownloadReplyHolder::signal_onFinish, this,
            &TuvoUpdateAppMgr::slot_onFinish_download);
    connect(_download, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
            &TuvoUpdateAppMgr::slot_onSuccess_download);
    // Queued: the question's nested loop runs after the holder has finished, not inside its signal.
    connect(_download, &NetWorkDownloadReplyHolder::signal_onFailure, this,
            &TuvoUpdateAppMgr::slot_onFailure_download, Qt::QueuedConnection);
    connect(_download, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
            &TuvoUpdateAppMgr::slot_downloadProgress_download);
}

void TuvoUpdateAppMgr::slot_onStart_download() {}

void TuvoUpdateAppMgr::slot_onFinish_download() {}

void TuvoUpdateAppMgr::slot_downloadProgress_download(double percent, qlonglong, qlonglong total)
{
    // No total, no percentage.
    if (total <= 0) {
        return;
    }
    ui->progressBar->setValue(static_cast<int>(percent));
}

void TuvoUpdateAppMgr::slot_onSuccess_download(QString filePath)
{
    qInfo("slot_onSuccess_download");
    // Also a file left from an earlier download: it is checked again, never trusted.
    _state = State::Verifying;
    _installerPath = filePath;
    _verifier->verify(filePath);
}

void TuvoUpdateAppMgr::onVerified(bool verified, const char* why)
{
    if (_state != State::Verifying) {
        return;
    }
    // The private copy that was checked is what starts, never the downloaded file by its name.
    if (verified) {
        qWarning("start installer process filePath:%s",
                 qUtf8Printable(LogText::bounded(_verifier->checkedInstaller().path())));
    }
    if (verified && InstallerLauncher::startDetached(_verifier->checkedInstaller())) {
        qWarning("exit the program because of the upgrade");
        _state = State::Started;
        emit signal_UpdateAppSuccess();
        close();
        return;
    }
    qWarning("installer not started: %s", verified ? "start failed" : why);
    // The download cache would hand the same file out again.
    QFile::remove(_installerPath);
    _verifier->discardCopy();
    slot_onFailure_download(ErrorCodes::kInstallerRejected);
}

void TuvoUpdateAppMgr::slot_onFailure_download(int errorCode)
{
    Q_UNUSED(errorCode);
    if (_state == State::Asking || _state == State::Started) {
        return;
    }
    _state = State::Asking;
    QPointer<TuvoUpdateAppMgr> self(this);
    // The window follows the update question, which a web message may start: its failure box opens
    // over no other box and not once the event loop has ended; unopened, it answers "no".
    const int answer = ModalWaits::onWebRoad("update failure box", [this] {
        return MesgBoxWidhget::showMessage(this, QString::fromUtf8(kTitle),
                                           QStringLiteral("升级失败,是否重新升级?"), QStringLiteral("确定"),
                                           QStringLiteral("取消"), true);
    });
    if (!self || _state != State::Asking) {
        return;
    }
    _state = State::Idle;
    if (answer == 1) {
        upgrade(_info);
    }
}

void TuvoUpdateAppMgr::on_pushButtonClose_clicked()
{
    QPointer<TuvoUpdateAppMgr> self(this);
    const int answer = MesgBoxWidhget::showMessage(this, QString::fromUtf8(kTitle),
                                                   QStringLiteral("升级未完成,确定要取消升级吗？"),
                                                   QStringLiteral("确定"), QStringLiteral("取消"), true);
    if (!self || answer != 1 || _state == State::Started) {
        return;
    }
    if (_download) {
        _download->abort();
    }
    close();
}
