#include "bell/TuvoBellModule.h"

#include "bell/BellResponses.h"
#include "bell/TuvoFfmpeg.h"
#include "bell/TuvoUploadBell.h"
#include "core/AppPaths.h"
#include "core/ErrorCodes.h"
#include "core/FolderBound.h"
#include "core/Helpers.h"
#include "core/LogText.h"
#include "core/SavedFileName.h"
#include "media/MediaResponses.h"
#include "media/aes_decrypt.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ModalWaits.h"
#include "shell/promptMessageWidget.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace {
const char kPayingBell[] = "tuvoPayingBell";
const char kCutFlow[] = "tuvoCutFlow";
// Set on a download request's holder once the service has answered it.
const char kAnswered[] = "tuvoAnswered";
const int kLongestBellSeconds = 40;

QString chooseFolderWithDialog(QWidget* parent)
{
    return QFileDialog::getExistingDirectory(parent, TuvoBellModule::tr("选择保存路径"), QDir::homePath(),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool isNonNegativeNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value >= 0 && qIsFinite(value);
}
} // namespace

TuvoBellModule::TuvoBellModule(QWidget* parent) : QWidget(parent), _folderChooser(chooseFolderWithDialog)
{
    qRegisterMetaType<tuvoBellEditInfo>();
    qRegisterMetaType<WEB_PAGE_TYPE>();
}

TuvoBellModule::~TuvoBellModule() = default;

void TuvoBellModule::setFolderChooser(FolderChooser chooser)
{
    _folderChooser = chooser ? std::move(chooser) : FolderChooser(chooseFolderWithDialog);
}

QString TuvoBellModule::bellFileName(const QString& name, const QString& folder)
{
    return SavedFileName::fromText(name, QStringLiteral(".m4r"), QStringLiteral("tuvo-bell"),
                                   folder.isEmpty() ? SavedFileName::kLongestIn255
                                                    : SavedFileName::longestIn(folder));
}

QString TuvoBellModule::cutFilePath(const QString& source, const QString& start, int seconds, int recordId)
{
    return bellFilePath(source + QLatin1Char('\n') + start + QLatin1Char('\n') + QString::number(seconds) +
                        QLatin1Char('\n') + QString::number(recordId));
}

// Every box and dialog of the module is on a road that a web message started: none opens while
// another waits (ModalWaits), and one that does not open answers as if closed. Those that follow a
// purchase wait their turn instead: the coins are spent, so the user must get the ringtone or hear
// why not.
void TuvoBellModule::showMessage(const QString& text, BoxRoad road)
{
    const auto show = [this, text] {
        return MesgBoxWidhget::showMessage(this, QStringLiteral("提示"), text, QStringLiteral("我知道了"),
                                           QString(), false);
    };
    if (road == BoxRoad::Paid) {
        ModalWaits::inTurn(this, "ringtone message", show);
    } else {
        ModalWaits::onWebRoad("ringtone message", show);
    }
}

void TuvoBellModule::showDownloadFailed(BoxRoad road, const QString& serviceMessage)
{
    showMessage(serviceMessage.isEmpty() ? QStringLiteral("下载失败，请重新点击下载！") : serviceMessage,
                road);
}

int TuvoBellModule::payingBellOf(QObject* holder) const
{
    return holder ? holder->property(kPayingBell).toInt() : 0;
}

int TuvoBellModule::cutFlowOf(QObject* sender) const
{
    const int flow = sender ? sender->property(kCutFlow).toInt() : 0;
    return _cutFlows.contains(flow) ? flow : 0;
}

void TuvoBellModule::tagCutFlow(QObject* object, int flow)
{
    if (object) {
        object->setProperty(kCutFlow, flow);
    }
}

void TuvoBellModule::endCutFlow(QObject* sender)
{
    _cutFlows.remove(cutFlowOf(sender));
}

// Requests.

void TuvoBellModule::requestBellInfo(int id)
{
    _bellInfoHolder = TuvoWebHttpApi::bellInfo(this, id);
    connect(_bellInfoHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onGetBellInfoSuccess);
    connect(_bellInfoHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onGetBellInfoFailure);
}

void TuvoBellModule::requestUserCoins()
{
    _coinsHolder = TuvoWebHttpApi::userCoins(this);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onGetUserCoinsSuccess);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onGetUserCoinsFailure);
}

void TuvoBellModule::requestPayBuy(int id)
{
    _coinsHolder = TuvoWebHttpApi::payBuy(this, 4, 5, id, -1);
    _coinsHolder->setProperty(kPayingBell, id);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onBellPayBuySuccess);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onBellPayBuyFailure);
}

void TuvoBellModule::requestBellDownload(int id)
{
    _coinsHolder = TuvoWebHttpApi::bellDownload(this, id);
    EntityNetworkReplyHolder* holder = _coinsHolder;
    connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this,
            [holder] { holder->setProperty(kAnswered, true); });
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onBellDownloadSuccess);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onBellDownloadFailure);
    connect(_coinsHolder, &EntityNetworkReplyHolder::signal_onError, this,
            &TuvoBellModule::slot_onBellDownloadError);
}

void TuvoBellModule::requestBellEditLogInfo(int id)
{
    _editLogInfoHolder = TuvoWebHttpApi::bellEditLogInfo(this, id);
    connect(_editLogInfoHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onGetBellEditInfoSuccess);
    connect(_editLogInfoHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onGetBellEditInfoFailure);
}

void TuvoBellModule::requestAddEditLog(tuvoBellEditInfo info)
{
    _addEditLogHolder = TuvoWebHttpApi::bellAddEditLog(this, info);
    connect(_addEditLogHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onPostBeelEditSaveSuccess);
    connect(_addEditLogHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onPostBeelEditSaveFailure);
    connect(_addEditLogHolder, &EntityNetworkReplyHolder::signal_onError, this,
            &TuvoBellModule::slot_onPostBeelEditSaveError);
}

void TuvoBellModule::requestUploadToken()
{
    _uploadTokenHolder = TuvoWebHttpApi::getUploadToken(this, 4);
    connect(_uploadTokenHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onGetBellUploadTokenSuccess);
    connect(_uploadTokenHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onGetBellUploadTokenFailure);
}

void TuvoBellModule::requestAddBell(tuvoBellEditInfo info, QString key)
{
    _addBellHolder = TuvoWebHttpApi::bellAdd(this, info, key);
    connect(_addBellHolder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &TuvoBellModule::slot_onPostBeelMakeSaveSuccess);
    connect(_addBellHolder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &TuvoBellModule::slot_onPostBeelMakeSaveFailure);
    connect(_addBellHolder, &EntityNetworkReplyHolder::signal_onError, this,
            &TuvoBellModule::slot_onPostBeelMakeSaveError);
}

// Flow A: buy and download.

void TuvoBellModule::slot_BellDownloadDo(int soundId)
{
    if (_buying.contains(soundId)) {
        qDebug("slot_BellDownloadDo %d: its purchase is already under way", soundId);
        return;
    }
    requestBellInfo(soundId);
    _currentBellId = soundId;
    _logMode = false;
}

void TuvoBellModule::slot_onGetBellInfoSuccess(QString response)
{
    BellBuyInfoResponse reply;
    parseJsonEntity(response, &reply);
    _price = reply.result.coins;
    _bought = reply.result.is_buy;
    _memberPrice = reply.result.coins_vip;
    if (_bought >= 1) {
        requestBellDownload(_currentBellId);
        return;
    }
    requestUserCoins();
}

void TuvoBellModule::slot_onGetUserCoinsSuccess(QString response)
{
    UserCoinsResponse reply;
    parseJsonEntity(response, &reply);
    // Other flows may change the shared state while the box waits: this purchase keeps its own.
    const int bellId = _currentBellId;
    if (_buying.contains(bellId)) {
        return;
    }
    const int balance = reply.result.coins;
    bool isNumber = false;
    int price = _price.toInt(&isNumber);
    if (!isNumber) {
        price = 0;
    }
    _canBuy = price <= balance;
    const bool canBuy = _canBuy;
    const QString hint = _logMode ? QStringLiteral("(创作的铃声需要购买才能导入手机)") : QString();
    _buying.insert(bellId);
    const int answer = ModalWaits::onWebRoad("ringtone purchase box", [&] {
        return MesgBoxWidhget::showBuyBell(
            this, QStringLiteral("下载铃声"), QStringLiteral("%1金币").arg(_price),
            QStringLiteral("(约￥0.9)"), QStringLiteral("%1金币").arg(balance), hint,
            canBuy ? QStringLiteral("确认购买") : QStringLiteral("立即充值"), QString(), false);
    });
    if (answer != 0 && canBuy) {
        requestPayBuy(bellId); // the purchase reply ends the guard
        return;
    }
    _buying.remove(bellId);
    if (answer != 0) {
        emit signal_updateWebPage(WEB_PAGE_PAY_COINS);
    }
}

void TuvoBellModule::slot_onBellPayBuySuccess(QString response)
{
    Q_UNUSED(response)
    const int bellId = payingBellOf(sender());
    _buying.remove(bellId);
    requestBellDownload(bellId);
}

void TuvoBellModule::slot_onBellPayBuyFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
    _buying.remove(payingBellOf(sender()));
}

void TuvoBellModule::slot_onBellDownloadSuccess(QString response)
{
    BellDownloadResponse reply;
    parseJsonEntity(response, &reply);
    if (reply.result.source.isEmpty() || reply.result.name.isEmpty()) {
        showDownloadFailed(BoxRoad::Paid);
        return;
    }
    const QString address = aes_decrypt(reply.result.source);
    qDebug("slot_onBellDownloadSuccess aes_decrypt url:");
    // Only an http(s) address is fetched: nothing else opens the folder dialog.
    if (!NetWorkDownloadReplyHolder::isFetchable(QUrl(address))) {
        showDownloadFailed(BoxRoad::Paid);
        return;
    }
    chooseDownloadPath(address, reply.result.name);
}

void TuvoBellModule::slot_onBellDownloadError(QString response)
{
    BellDownloadResponse reply;
    parseJsonEntity(response, &reply);
    showDownloadFailed(BoxRoad::Paid, reply.message);
}

void TuvoBellModule::chooseDownloadPath(const QString& url, const QString& name)
{
    // The ringtone is the user's: the dialog waits behind any open box rather than being dropped.
    ModalWaits::inTurn(this, "ringtone folder dialog", [this, url, name] {
        const QPointer<TuvoBellModule> self(this);
        const QString folder = _folderChooser(this);
        if (self) {
            saveInFolder(folder, url, name);
        }
    });
}

void TuvoBellModule::saveInFolder(const QString& folder, const QString& url, const QString& name)
{
    if (folder.isEmpty()) {
        return;
    }
    const QString path = QDir(folder).filePath(bellFileName(name, folder));
    qDebug("chooseDownloadPath _bellFilePath:%s", qUtf8Printable(LogText::bounded(path)));
    // Once a folder is chosen the file goes there, whatever flow is under way; a complete
    // download takes a free name there, so no file of the user's is replaced.
    NetWorkDownloadReplyHolder* download = downloadInstaller(this, url, path, DownloadLimits::kRingtoneBytes);
    // The user's folder: none of their files is replaced, and the ringtone is theirs as any other.
    download->saveAsUsersFile();
    connect(download, &NetWorkDownloadReplyHolder::signal_onSuccess, this, [](const QString& savedPath) {
        qInfo("chooseDownloadPath saved:%s", qUtf8Printable(LogText::bounded(savedPath)));
    });
    connect(download, &NetWorkDownloadReplyHolder::signal_onFailure, this, [this](int errorCode) {
        qWarning("chooseDownloadPath download failed: %d", errorCode);
        showDownloadFailed(BoxRoad::Paid);
    });
}

// Flow B: a ringtone from an edit record.

void TuvoBellModule::slot_BellDownloadLogDo(int soundId)
{
    _logMode = true;
    requestBellEditLogInfo(soundId);
}

void TuvoBellModule::slot_onGetBellEditInfoSuccess(QString response)
{
    BellEditInfoResponse reply;
    parseJsonEntity(response, &reply);
    const tuvoBellEditInfo record = reply.result;
    if (record.bell_id >= 1) {
        requestBellInfo(record.bell_id);
        _logMode = false;
        _currentBellId = record.bell_id;
        return;
    }
    if (record.times < 1 || record.times > kLongestBellSeconds) {
        showMessage(QStringLiteral("铃声时长请控制40秒以内"));
        return;
    }
    if (!isNonNegativeNumber(record.start_time)) {
        showDownloadFailed();
        return;
    }
    // A second flow of one record would cut into the same file and add the ringtone twice.
    for (const CutFlow& flow : qAsConst(_cutFlows)) {
        if (flow.record.id == record.id) {
            qDebug("slot_onGetBellEditInfoSuccess %d: a ringtone is being made from it", record.id);
            return;
        }
    }
    const int flow = ++_lastCutFlow;
    const QString cutFile = cutFilePath(record.sound_source, record.start_time, record.times, record.id);
    _cutFlows.insert(flow, CutFlow{record, cutFile});
    // A page may send a hundred records at once: they share the one notice, not a window each.
    if (!_downloadingNotice || !_downloadingNotice->isVisible()) {
        _downloadingNotice =
            promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), this, 5);
    }
    tagCutFlow(TuvoFfmpeg::startCut(this, record.sound_source, record.start_time,
                                    QString::number(record.times), cutFile),
               flow);
}

void TuvoBellModule::slot_bellCutFinish(QString _localFile)
{
    const int flow = cutFlowOf(sender());
    if (flow == 0) {
        return;
    }
    _cutFlows[flow].cutFile = _localFile;
    // The cut folder keeps to its bound; the cuts of flows still under way stay.
    QStringList cutsInUse;
    for (const CutFlow& running : qAsConst(_cutFlows)) {
        cutsInUse.append(running.cutFile);
    }
    bellFolderBound()->hold(this, cutsInUse);
    requestUploadToken();
    tagCutFlow(_uploadTokenHolder, flow);
}

void TuvoBellModule::slot_bellCutFailed()
{
    endCutFlow(sender());
    showDownloadFailed();
}

void TuvoBellModule::slot_onGetBellUploadTokenSuccess(QString response)
{
    const int flow = cutFlowOf(sender());
    if (flow == 0) {
        return;
    }
    UploadTokenResponse reply;
    parseJsonEntity(response, &reply);
    const CutFlow& made = _cutFlows[flow];
    const QString key = md5Hex(made.record.name + QString::number(QDateTime::currentSecsSinceEpoch()));
    tagCutFlow(TuvoUploadBell::startUpload(this, key, made.cutFile, reply.result.data.token), flow);
}

void TuvoBellModule::slot_uploadBellFinish(QString _key)
{
    const int flow = cutFlowOf(sender());
    if (flow == 0) {
        return;
    }
    requestAddBell(_cutFlows[flow].record, _key);
    tagCutFlow(_addBellHolder, flow);
}

void TuvoBellModule::slot_uploadBellFailed()
{
    endCutFlow(sender());
    showDownloadFailed();
}

void TuvoBellModule::slot_onPostBeelMakeSaveSuccess(QString response)
{
    endCutFlow(sender());
    BellIdResponse reply;
    parseJsonEntity(response, &reply);
    bool isNumber = false;
    int bellId = reply.result.bells_id.toInt(&isNumber);
    if (!isNumber) {
        bellId = 0;
    }
    requestBellInfo(bellId);
    _logMode = false;
    _currentBellId = bellId;
}

void TuvoBellModule::slot_onPostBeelMakeSaveError(QString response)
{
    endCutFlow(sender());
    BellIdResponse reply;
    parseJsonEntity(response, &reply);
    showMessage(reply.message);
}

// Flow C: save an edit record.

void TuvoBellModule::slot_bellMakeSave(tuvoBellEditInfo _beelInfo)
{
    if (_beelInfo.times > kLongestBellSeconds) {
        showMessage(QStringLiteral("铃声时长请控制40秒以内"));
        return;
    }
    requestAddEditLog(_beelInfo);
}

void TuvoBellModule::slot_onPostBeelEditSaveSuccess(QString response)
{
    BellLogIdResponse reply;
    parseJsonEntity(response, &reply);
    const int answer = ModalWaits::onWebRoad("ringtone saved box", [this] {
        return MesgBoxWidhget::showBellSaved(this, QString(), QString(), QString(), false);
    });
    if (answer == 3) {
        _logMode = true;
        requestBellEditLogInfo(reply.result.log_id);
        emit signal_updateWebPage(WEB_PAGE_BELL_MINE);
    } else if (answer == 4) {
        emit signal_updateWebPage(WEB_PAGE_BELL_BUYED);
    }
}

void TuvoBellModule::slot_onPostBeelEditSaveError(QString response)
{
    BellLogIdResponse reply;
    parseJsonEntity(response, &reply);
    showMessage(reply.message);
    emit signal_updateWebPage(WEB_PAGE_BELL_BUYED);
}

// Failures before anything is paid end the flow without a word.

void TuvoBellModule::slot_onPostBeelMakeSaveFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
    endCutFlow(sender());
}

void TuvoBellModule::slot_onGetBellInfoFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
}

void TuvoBellModule::slot_onGetUserCoinsFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
}

// The ringtone is paid for (now or before): the user hears why nothing was saved. A network
// error's body follows with the error signal, whose box tells it.
void TuvoBellModule::slot_onBellDownloadFailure(BaseEntity entity)
{
    const bool answered = sender() && sender()->property(kAnswered).toBool();
    if (answered) {
        showDownloadFailed(BoxRoad::Paid, entity.message);
    } else if (entity.state == ErrorCodes::kRequestTimeout) {
        showDownloadFailed(BoxRoad::Paid);
    }
}

void TuvoBellModule::slot_onPostBeelEditSaveFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
}

void TuvoBellModule::slot_onGetBellEditInfoFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
}

void TuvoBellModule::slot_onGetBellUploadTokenFailure(BaseEntity entity)
{
    Q_UNUSED(entity)
    endCutFlow(sender());
}
