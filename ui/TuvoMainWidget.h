#pragma once

#include "shell/BaseMainWidget.h"
#include "shell/SearchMusicType.h"
#include "shell/TuvoCloseType.h"
#include "web/WebPageType.h"
#include "web/WidgetShowType.h"

#include <QPointer>
#include <QScopedPointer>
#include <QVariant>

class QTimer;
class promptMessageWidget;
class TuvoSearchWidget;
class TuvoWebView;
class TuvoWidgetBottom;
class TuvoWidgetLeft;
class TuvoWidgetTitle;
class UserWidget;

namespace Ui {
class TuvoMainWidget;
}

// The client's main window: frames the one web view with the title, left and bottom bars, shows a
// loading animation until the first page after login has loaded, and turns the bars' requests
// into page loads. GUI thread only. Owns its form, bars and web view (which it lends to the login
// window and takes back in showAfterLogin).
//
// Load states after each login (flags startLoad / webReady / firstLoad):
//   showAfterLogin          -> waiting: animation, navigation dropped (webReady false, firstLoad true)
//   slot_oneTimeOut (1 s)   -> start page loading with headers (startLoad true, never cleared);
//                              asked for again 5 s after the view gave up on it, or once it has
//                              brought nothing for 30 s (no load end, no document coming or
//                              growing: a slow one that still brings bytes is left to load)
//   first finished load     -> home page loading (webReady true, firstLoad false), 5 s retries
//   next finished load      -> view visible, retries stopped
class TuvoMainWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TuvoMainWidget(QWidget* parent = nullptr);
    ~TuvoMainWidget() override;

    TuvoWebView* webView() const;
    TuvoWidgetTitle* titleBar() const { return _titleBar; }
    TuvoWidgetLeft* leftBar() const { return _leftBar; }
    TuvoWidgetBottom* bottomBar() const { return _bottomBar; }
    void showAfterLogin();

    bool isWebReady() const { return webReady; }
    bool isFirstLoad() const { return firstLoad; }
    TuvoSearchWidget* searchWidget() const;
    UserWidget* userWidget() const;

signals:
    void signal_playMusicChange(QString _name);
    void signal_changeWidgetShowType(WIDGET_SHOW_TYPE);
    void signal_resetApplication();

public slots:
    void slot_oneTimeOut();
    void slot_loadUrlFinish(bool _loadFlag);
    void slot_webLoading();
    void slot_updateWebPage(WEB_PAGE_TYPE _webPage);
    void slot_gotoBackOrForward(bool _gotoFlag);
    void slot_searchMusic(QString _searchStr);
    void slot_searchStrChange(QString _searchStr);
    void slot_searchItem(QVariant _searchNum, SEARCH_MUSIC_TYPE _searchType);
    void slot_closeSearchWidget();
    void slot_clickUserWidget(QPoint _userPoint);
    void slot_closeUserWidget();
    void slot_clickMusicInfo(QString _musicId);
    void slot_playMusicChange(QString _name);
    void slot_webPageChange(WEB_PAGE_TYPE _webPage);
    void slot_userRegAfter(bool _flag);
    void slot_showAddPlayListRemind();
    // The notice that the play list is full and sounds were left out.
    void slot_showPlayListFull();
    // The end of a track stopped after count sounds in a row that did not play.
    void slot_showSoundsNotPlayed(int count);
    void slot_widgetClose();

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void clickMaxWidget();
    void slot_clickMinWidget();
    void slot_clickMiniPlayWidget();

private:
    void initWidget();
    void initLoading();
    // Replaces any start-page retry still to come.
    void retryStartPageIn(int ms);
    // The start page's load still brings something: its 30 s count afresh.
    void startPageBrings();

    QScopedPointer<Ui::TuvoMainWidget> ui;
    // Lent to the login window, which hands it back when it goes.
    QPointer<TuvoWebView> _webView;
    TuvoWidgetTitle* _titleBar = nullptr;
    TuvoWidgetLeft* _leftBar = nullptr;
    TuvoWidgetBottom* _bottomBar = nullptr;
    QPointer<TuvoSearchWidget> _searchWidget;
    QPointer<UserWidget> _userWidget;
    // The added-to-list notice while it shows.
    QPointer<promptMessageWidget> _addRemind;
    // The list-full notice while it shows.
    QPointer<promptMessageWidget> _fullNotice;
    bool startLoad = false;
    bool webReady = false;
    bool firstLoad = true;
    TUVO_CLOSE_TYPE closeType = TUVO_CLOSE_CANCEL;
    bool closeRemember = false;
    QTimer* _webLoadingTimer = nullptr;
    // The start-page retry that counts; earlier ones do nothing when they fire.
    int _startPageRetry = 0;
};
