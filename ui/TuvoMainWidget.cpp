#include "ui/TuvoMainWidget.h"

#include "core/Clock.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/userInfoMgr.h"
#include "shell/ModalWaits.h"
#include "shell/SystemTray.h"
#include "shell/TuvoAssistWidgetBase.h"
#include "shell/promptMessageWidget.h"
#include "ui/TuvoCloseHint.h"
#include "ui/TuvoMainWidgetForm.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/UserWidget.h"
#include "web/TuvoWebView.h"

#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const int kFirstPageDelayMs = 1000;
const int kWebLoadingRetryMs = 5000;
// A start page that has brought nothing (no load end either way, no document coming or growing)
// for this long is asked for again; a slow one that works is left to show.
const int kStartPageStallMs = 30000;
const int kRemindSeconds = 2;
const int kNoticeSeconds = 3;
const char kStartPage[] = "/pc/sound/index?page=1";
} // namespace

TuvoMainWidget::TuvoMainWidget(QWidget* parent) : BaseMainWidget(parent), ui(new Ui::TuvoMainWidget)
{
    ui->setupUi(this);
    scaleWidget(this, false);
    initWidget();
    moveToScreenCenter();
}

TuvoMainWidget::~TuvoMainWidget()
{
    // A view handed back detached is still ours.
    if (_webView && !isAncestorOf(_webView)) {
        delete _webView.data();
    }
}

void TuvoMainWidget::initWidget()
{
    scaleWidget(ui->labelloading, true);

    _webView = new TuvoWebView(this);
    _webView->hide();
    connect(_webView, &TuvoWebView::loadFinish, this, &TuvoMainWidget::slot_loadUrlFinish);
    connect(_webView, &TuvoWebView::loadActivity, this, &TuvoMainWidget::startPageBrings);

    _titleBar = new TuvoWidgetTitle(this);
    ui->horizontalLayoutTitle->addWidget(_titleBar);
    ui->widgetTittle->setMinimumHeight(_titleBar->height());
    ui->widgetTittle->setMaximumHeight(_titleBar->height());
    connect(_titleBar, &TuvoWidgetTitle::signal_widgetMin, this, &TuvoMainWidget::slot_clickMinWidget);
    connect(_titleBar, &TuvoWidgetTitle::signal_widgetMiniPlay, this,
            &TuvoMainWidget::slot_clickMiniPlayWidget);
    connect(_titleBar, &TuvoWidgetTitle::signal_widgetMax, this, &TuvoMainWidget::clickMaxWidget);
    connect(_titleBar, &TuvoWidgetTitle::signal_widgetClose, this, &TuvoMainWidget::slot_widgetClose);
    connect(_titleBar, &TuvoWidgetTitle::signal_searchMusic, this, &TuvoMainWidget::slot_searchMusic);
    connect(_titleBar, &TuvoWidgetTitle::wndDoubleClicked, this, &TuvoMainWidget::clickMaxWidget);
    connect(_titleBar, &TuvoWidgetTitle::signal_gotoBackOrForward, this,
            &TuvoMainWidget::slot_gotoBackOrForward);
    connect(_titleBar, &TuvoWidgetTitle::signal_searchStrChange, this, &TuvoMainWidget::slot_searchStrChange);
    connect(_titleBar, &TuvoWidgetTitle::signal_searchFocusOut, this,
            &TuvoMainWidget::slot_closeSearchWidget);
    connect(_titleBar, &TuvoWidgetTitle::signal_clickUserWidget, this, &TuvoMainWidget::slot_clickUserWidget);

    _leftBar = new TuvoWidgetLeft(this);
    ui->verticalLayoutLeft->addWidget(_leftBar);
    ui->widgetLeft->setMinimumWidth(_leftBar->width());
    ui->widgetLeft->setMaximumWidth(_leftBar->width());
    connect(_leftBar, &TuvoWidgetLeft::signal_updateWebPage, this, &TuvoMainWidget::slot_updateWebPage);

    _bottomBar = new TuvoWidgetBottom(LazySingleton<TuvoMediaManager>::instance(), this);
    connect(_bottomBar, &TuvoWidgetBottom::signal_playMusicChange, this,
            &TuvoMainWidget::slot_playMusicChange);
    connect(_bottomBar, &TuvoWidgetBottom::signal_clickMusicInfo, this, &TuvoMainWidget::slot_clickMusicInfo);
    connect(_bottomBar, &TuvoWidgetBottom::signal_webGotoBack, this, &TuvoMainWidget::slot_gotoBackOrForward);
    connect(_bottomBar, &TuvoWidgetBottom::signal_skipWebPage, this, &TuvoMainWidget::slot_updateWebPage);
    ui->verticalLayoutBottom->addWidget(_bottomBar);
    ui->widgetBotton->setMaximumHeight(_bottomBar->height());
    ui->widgetBotton->setMinimumHeight(_bottomBar->height());

    initLoading();
}

void TuvoMainWidget::initLoading()
{
    auto* movie = new QMovie(QStringLiteral(":/images/waite.gif"), QByteArray(), this);
    ui->labelloading->setScaledContents(true);
    ui->labelloading->setMovie(movie);
    movie->start();

    _webLoadingTimer = new QTimer(this);
    _webLoadingTimer->setInterval(kWebLoadingRetryMs);
    connect(_webLoadingTimer, &QTimer::timeout, this, &TuvoMainWidget::slot_webLoading);
}

TuvoWebView* TuvoMainWidget::webView() const
{
    return _webView;
}

TuvoSearchWidget* TuvoMainWidget::searchWidget() const
{
    return _searchWidget;
}

UserWidget* TuvoMainWidget::userWidget() const
{
    return _userWidget;
}

void TuvoMainWidget::showAfterLogin()
{
    if (_webView) {
        ui->verticalLayout_webView->addWidget(_webView);
        _webView->hide();
    }
    ui->labelloading->show();
    webReady = false;
    firstLoad = true;
    // Retries of an earlier session wait for this one's start page.
    _webLoadingTimer->stop();
    ++_startPageRetry;
    _leftBar->setBtnState(WEB_PAGE_INDEX);
    // The second counts from the login, not from the end of the window's first show, which takes
    // tens of milliseconds. Precise: a coarse timer may fire 5 % early or late.
    QTimer::singleShot(kFirstPageDelayMs, Qt::PreciseTimer, this, &TuvoMainWidget::slot_oneTimeOut);
    show();
}

void TuvoMainWidget::slot_oneTimeOut()
{
    slot_widgetResize();
    _bottomBar->slot_updatePlayTypePic();
    startLoad = true;
    if (_webView) {
        _webView->loadWebPage(QString::fromLatin1(kStartPage), true);
        retryStartPageIn(kStartPageStallMs);
    }
    _titleBar->loadHeadPic(LazySingleton<userInfoMgr>::instance()->getUserInfo().photo);
}

void TuvoMainWidget::retryStartPageIn(int ms)
{
    const int retry = ++_startPageRetry;
    Clock::singleShot(ms, this, [this, retry] {
        // Lent to a login window after a log-out: its pages are no longer ours to load.
        if (retry != _startPageRetry || !firstLoad || !_webView || !isAncestorOf(_webView)) {
            return;
        }
        _webView->loadWebPage(QString::fromLatin1(kStartPage), true);
        retryStartPageIn(kStartPageStallMs);
    });
}

void TuvoMainWidget::startPageBrings()
{
    // Only while the start page is awaited and its stall retry, not the view's gave-up one, runs.
    if (startLoad && firstLoad && _webView && !_webView->hasGivenUp()) {
        retryStartPageIn(kStartPageStallMs);
    }
}

void TuvoMainWidget::slot_loadUrlFinish(bool _loadFlag)
{
    // Without this the animation would stay for good after a start page that never answers or
    // fails past the view's own reloads. Any end brought something: the bound counts afresh.
    if (startLoad && firstLoad && _webView) {
        if (_loadFlag) {
            ++_startPageRetry;
        } else {
            retryStartPageIn(_webView->hasGivenUp() ? kWebLoadingRetryMs : kStartPageStallMs);
        }
    }
    if (!startLoad || !_loadFlag || !_webView) {
        return;
    }
    if (firstLoad) {
        webReady = true;
        firstLoad = false;
        _webView->updateWebPage(WEB_PAGE_INDEX, false);
        _webLoadingTimer->start();
    } else if (!_webView->isVisible()) {
        ui->labelloading->hide();
        _webView->show();
        _webLoadingTimer->stop();
    }
    qDebug("TuvoMainWidget slot_loadUrlFinish...");
}

void TuvoMainWidget::slot_webLoading()
{
    // Lent to a login window after a log-out: its pages are no longer ours to load.
    if (!_webView || !isAncestorOf(_webView)) {
        _webLoadingTimer->stop();
        return;
    }
    if (webReady) {
        _webView->updateWebPage(WEB_PAGE_INDEX, false);
    }
}

void TuvoMainWidget::slot_updateWebPage(WEB_PAGE_TYPE _webPage)
{
    if (webReady && _webView) {
        _webView->updateWebPage(_webPage, false);
    }
}

void TuvoMainWidget::slot_gotoBackOrForward(bool _gotoFlag)
{
    if (!webReady || !_webView) {
        return;
    }
    if (_gotoFlag) {
        _webView->gotoForward();
    } else {
        _webView->gotoBack();
    }
}

void TuvoMainWidget::slot_searchMusic(QString _searchStr)
{
    if (webReady && _webView) {
        _webView->searchMusic(_searchStr);
    }
}

void TuvoMainWidget::slot_searchStrChange(QString _searchStr)
{
    if (!webReady || _searchStr.isEmpty()) {
        return;
    }
    if (!_searchWidget) {
        _searchWidget = new TuvoSearchWidget(this);
        connect(_searchWidget, &TuvoSearchWidget::signal_searchItem, this, &TuvoMainWidget::slot_searchItem);
    }
    _searchWidget->setSearchText(_searchStr);
    _searchWidget->placeNextTo(_titleBar->searchPopupPos(), _titleBar);
}

void TuvoMainWidget::slot_searchItem(QVariant _searchNum, SEARCH_MUSIC_TYPE _searchType)
{
    if (!webReady || !_webView) {
        return;
    }
    const QString id = QString::number(_searchNum.toInt());
    switch (_searchType) {
    case SEARCH_MUSIC_TV:
        _webView->showMvInfo(id);
        break;
    case SEARCH_MUSIC_SOUND:
    case SEARCH_MUSIC_CHANNEL:
    case SEARCH_MUSIC_BELL:
        _webView->showSoundInfo(id);
        break;
    default:
        break;
    }
    slot_closeSearchWidget();
}

void TuvoMainWidget::hideEvent(QHideEvent* event)
{
    // Its pop-ups are windows of their own: switched to the mini player, logged out or minimised,
    // the window would leave them floating alone. Only a click outside would close them.
    slot_closeSearchWidget();
    slot_closeUserWidget();
    _bottomBar->closePopups();
    BaseMainWidget::hideEvent(event);
}

void TuvoMainWidget::slot_closeSearchWidget()
{
    if (_searchWidget) {
        _searchWidget->close();
        _searchWidget = nullptr;
    }
    ui->widgetTittle->setFocus(Qt::OtherFocusReason);
}

void TuvoMainWidget::slot_clickUserWidget(QPoint _userPoint)
{
    if (_userWidget) {
        return;
    }
    auto* menu = new UserWidget(this);
    _userWidget = menu;
    connect(menu, &UserWidget::signal_updateWebPage, this, &TuvoMainWidget::slot_updateWebPage);
    connect(menu, &TuvoAssistWidgetBase::signal_clickBlankArea, this, &TuvoMainWidget::slot_closeUserWidget);
    connect(menu, &UserWidget::signal_resetApplication, this, &TuvoMainWidget::signal_resetApplication);
    if (_webView) {
        connect(menu, &UserWidget::signal_resetApplication, _webView, &TuvoWebView::slot_clearCefCookie);
    }
    menu->placeNextTo(_userPoint, _titleBar);
    menu->showAndActivate();
}

void TuvoMainWidget::slot_closeUserWidget()
{
    if (_userWidget) {
        _userWidget->close();
        _userWidget = nullptr;
    }
    qDebug("slot_closeUserWidget");
    ui->widgetTittle->setFocus(Qt::OtherFocusReason);
}

void TuvoMainWidget::slot_clickMusicInfo(QString _musicId)
{
    if (_webView) {
        _webView->showSoundInfo(_musicId);
    }
}

void TuvoMainWidget::slot_playMusicChange(QString _name)
{
    setWindowTitle(_name);
    emit signal_playMusicChange(_name);
}

void TuvoMainWidget::slot_webPageChange(WEB_PAGE_TYPE _webPage)
{
    ui->widgetLeft->setVisible(_webPage != WEB_PAGE_MV_INFO && _webPage != WEB_PAGE_SOUND_INFO);
    qDebug("slot_webPageChange _webPage:%d", static_cast<int>(_webPage));
    _leftBar->setBtnState(_webPage);
    _bottomBar->setWebPageType(_webPage);
}

void TuvoMainWidget::slot_userRegAfter(bool _flag)
{
    firstLoad = _flag;
}

void TuvoMainWidget::slot_showAddPlayListRemind()
{
    // A burst of adds from a page shows the one notice, not a window per sound.
    if (_addRemind) {
        return;
    }
    const QPoint position(x() + width() - scaledRound(177),
                          y() + height() - _bottomBar->height() - scaledFloor(40));
    _addRemind = promptMessageWidget::showPicturePrompt(QStringLiteral(":/images/prompt.png"), this,
                                                        kRemindSeconds, position);
}

void TuvoMainWidget::slot_showPlayListFull()
{
    // Once a change: a page's flood of adds shows the one notice while it is up.
    if (_fullNotice) {
        return;
    }
    _fullNotice = promptMessageWidget::showTextPrompt(
        QStringLiteral("播放列表已满（最多%1首）").arg(TuvoCurrPlayListManager::kMostSounds), this,
        kNoticeSeconds);
}

void TuvoMainWidget::slot_showSoundsNotPlayed(int count)
{
    promptMessageWidget::showTextPrompt(QStringLiteral("%1首歌曲无法播放，已停止播放").arg(count), this,
                                        kNoticeSeconds);
}

void TuvoMainWidget::slot_widgetClose()
{
    if (!closeRemember) {
        auto* hint = new TuvoCloseHint;
        hint->move(x() + width() / 2 - hint->width() / 2, y() + height() / 2 - hint->height() / 2);
        hint->show();
        // Deletes itself once closed: not touched after the answer. A web message's box does not
        // open over it.
        const ModalWaits::Scope waiting;
        closeType = hint->waitCloseType(&closeRemember);
    }
    switch (closeType) {
    case TUVO_CLOSE_HIDE:
        // Without a tray there would be no way back to a hidden window: it is minimised instead.
        if (SystemTray::isAvailable()) {
            hide();
        } else {
            showMinimized();
        }
        break;
    case TUVO_CLOSE_EXIT:
        close();
        break;
    case TUVO_CLOSE_CANCEL:
    default:
        break;
    }
}

void TuvoMainWidget::clickMaxWidget()
{
    emit signal_changeWidgetShowType(WIDGET_SHOW_MAX);
}

void TuvoMainWidget::slot_clickMinWidget()
{
    emit signal_changeWidgetShowType(WIDGET_SHOW_MIN);
}

void TuvoMainWidget::slot_clickMiniPlayWidget()
{
    emit signal_changeWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
}
