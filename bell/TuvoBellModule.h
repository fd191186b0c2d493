#pragma once

#include "core/BaseEntity.h"
#include "net/tuvoBellEditInfo.h"
#include "web/WebPageType.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class EntityNetworkReplyHolder;
class promptMessageWidget;

// The three ringtone actions of the ringtone pages: buy and download a ringtone, make one from an
// edit record (cut, upload, add, then buy or download), and save an edit record. Never shown: the
// parent of its boxes, toasts, reply holders and workers. Main thread only.
class TuvoBellModule : public QWidget
{
    Q_OBJECT
public:
    // Asks for the folder a ringtone is saved in; "" when the user cancels.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    explicit TuvoBellModule(QWidget* parent = nullptr);
    ~TuvoBellModule() override;

    // Tests script the folder choice; an empty chooser restores the folder dialog.
    void setFolderChooser(FolderChooser chooser);
    // A ringtone's name as its file name in folder (SavedFileName::fromText): name made safe plus
    // ".m4r", "tuvo-bell.m4r" when nothing of it is left, short enough for the folder with the
    // temporary suffix of its download (a folder of 255 bytes when none is given). The download
    // takes a free name beside it when that one is taken.
    static QString bellFileName(const QString& name, const QString& folder = QString());
    // The cache file of a cut: one per edit record, source, start and length.
    static QString cutFilePath(const QString& source, const QString& start, int seconds, int recordId);

signals:
    void signal_updateWebPage(WEB_PAGE_TYPE type);

public slots:
    void slot_bellMakeSave(tuvoBellEditInfo _beelInfo);
    void slot_BellDownloadDo(int soundId);
    void slot_BellDownloadLogDo(int soundId);
    void slot_bellCutFinish(QString _localFile);
    void slot_uploadBellFinish(QString _key);
    void slot_bellCutFailed();
    void slot_uploadBellFailed();

protected slots:
    void slot_onPostBeelMakeSaveSuccess(QString response);
    void slot_onPostBeelMakeSaveFailure(BaseEntity entity);
    void slot_onPostBeelMakeSaveError(QString response);
    void slot_onGetBellInfoSuccess(QString response);
    void slot_onGetBellInfoFailure(BaseEntity entity);
    void slot_onGetUserCoinsSuccess(QString response);
    void slot_onGetUserCoinsFailure(BaseEntity entity);
    void slot_onBellDownloadSuccess(QString response);
    void slot_onBellDownloadFailure(BaseEntity entity);
    void slot_onBellDownloadError(QString response);
    void slot_onBellPayBuySuccess(QString response);
    void slot_onBellPayBuyFailure(BaseEntity entity);
    void slot_onPostBeelEditSaveSuccess(QString response);
    void slot_onPostBeelEditSaveFailure(BaseEntity entity);
    void slot_onPostBeelEditSaveError(QString response);
    void slot_onGetBellEditInfoSuccess(QString response);
    void slot_onGetBellEditInfoFailure(BaseEntity entity);
    void slot_onGetBellUploadTokenSuccess(QString response);
    void slot_onGetBellUploadTokenFailure(BaseEntity entity);

private:
    void requestBellInfo(int id);
    void requestUserCoins();
    void requestPayBuy(int id);
    // The ringtone is the user's, bought just now or before: every end of its download is told,
    // and its boxes and dialog wait their turn.
    void requestBellDownload(int id);
    void requestBellEditLogInfo(int id);
    void requestAddEditLog(tuvoBellEditInfo info);
    void requestUploadToken();
    void requestAddBell(tuvoBellEditInfo info, QString key);
    // Where a box opens: on a web message's road it is dropped while another waits; once the
    // ringtone is paid for it waits its turn (ModalWaits).
    enum class BoxRoad
    {
        Web,
        Paid
    };
    void chooseDownloadPath(const QString& url, const QString& name);
    void saveInFolder(const QString& folder, const QString& url, const QString& name);
    void showMessage(const QString& text, BoxRoad road = BoxRoad::Web);
    // The service's message when it gave one, else the usual text.
    void showDownloadFailed(BoxRoad road = BoxRoad::Web, const QString& serviceMessage = QString());
    // The ringtone a purchase reply belongs to.
    int payingBellOf(QObject* holder) const;

    // A ringtone made from an edit record, from the record's reply to the added ringtone's reply:
    // its own record and cut file, whatever other flows do meanwhile. Its reply holders and
    // workers carry its number.
    struct CutFlow
    {
        tuvoBellEditInfo record;
        QString cutFile;
    };
    // The flow of a reply holder or worker that sent a signal; 0 when it belongs to none.
    int cutFlowOf(QObject* sender) const;
    void tagCutFlow(QObject* object, int flow);
    void endCutFlow(QObject* sender);

    QPointer<EntityNetworkReplyHolder> _addBellHolder;
    QPointer<EntityNetworkReplyHolder> _addEditLogHolder;
    QPointer<EntityNetworkReplyHolder> _coinsHolder; // coins, download and purchase
    QPointer<EntityNetworkReplyHolder> _bellInfoHolder;
    QPointer<EntityNetworkReplyHolder> _editLogInfoHolder;
    QPointer<EntityNetworkReplyHolder> _uploadTokenHolder;
    QString _price;
    int _bought = 0;
    QString _memberPrice; // kept, never used
    bool _logMode = false;
    bool _canBuy = false;
    int _currentBellId = 0;
    QHash<int, CutFlow> _cutFlows;
    int _lastCutFlow = 0;
    // Ringtones whose purchase box is open or whose purchase is on its way: one flow each.
    QSet<int> _buying;
    // The "downloading" notice while it shows: a burst of records shares it.
    QPointer<promptMessageWidget> _downloadingNotice;
    FolderChooser _folderChooser;
};
