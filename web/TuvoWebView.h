#pragma once

#include "web/WebPageType.h"

#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <string>

class Browser;
class QTimer;

// The service's fixed request headers for a page load; returns true.
bool get_header(QMap<QString, QString>& headerMap);

// Hosts the process's main browser and steers its pages. Windows lend the view to each other;
// the browser is a child widget, so it moves along when the view is re-parented.
class TuvoWebView : public QWidget
{
    Q_OBJECT
public:
    explicit TuvoWebView(QWidget* parent = nullptr);
    ~TuvoWebView() override;

    void updateWebPage(const WEB_PAGE_TYPE& _webPage, bool withHeaders);
    void loadWebPage(QString path, bool withHeaders);
    void showMvInfo(QString id);
    void showSoundInfo(QString id);
    void searchMusic(QString keyword);
    void reLoad(std::string url);
    void loadRememberedUrl();
    QString webUrl(QString path) const;
    void createBrowser();

    // A window that shows the view may hold the browser's creation back until it has painted:
    // making the browser costs that first paint a few hundred milliseconds (helper processes, GL).
    // False when the browser exists already. A page asked for meanwhile becomes its first page.
    bool holdBrowserCreation();
    void releaseBrowserCreation();

    // The page path of a page value, empty when the native side cannot open it.
    static QString pagePath(int webPage);
    // Reloads of one address after consecutive failures before the view gives up on it.
    static constexpr int kMaxFailedReloads = 3;
    // The pause before each of them, so that the error page of the failed load settles first.
    static constexpr int kReloadPauseMs = 300;
    // The last load failed past the reloads: nothing more comes of it unless asked again.
    bool hasGivenUp() const { return _failedReloads > kMaxFailedReloads; }

signals:
    void loadFinish(bool);
    // The load under way still brings something: its document came or grew (about once a second
    // at most while it does).
    void loadActivity();

public slots:
    void gotoBack();
    void gotoForward();
    void slot_reLoad(bool _flag);
    void slot_clearCefCookie();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSharedPointer<Browser> mainBrowser() const;
    void createBrowserWhenFree();
    void createBrowserWithClient();
    void placeBrowserWidget();
    // A reload after a failure, unless the bound is reached.
    bool mayReloadAfterFailure();
    void loadWithHeaders(const QString& url);
    void reloadAfterFailure(bool withHeaders);
    // After each load the view sends: marks when the layer has carried it out.
    void noteLoadSent();

    // A header load is first a plain load, then the same address again with the headers: the
    // state says which of the two the next load end belongs to. Every load end goes on through
    // loadFinish with the value in the last column; reloads after a failure wait kReloadPauseMs
    // and stop at kMaxFailedReloads, counted afresh by every load end and every loadWebPage.
    //
    //   state       | event                       | next        | action               | reports
    //   Plain       | load ended                  | Plain       | -                    | true
    //   Plain       | load failed                 | Plain       | plain reload         | false
    //   PlainFirst  | load ended                  | WithHeaders | header load at once  | false
    //   PlainFirst  | load failed, reload allowed | WithHeaders | header load          | false
    //   PlainFirst  | load failed, bound reached  | PlainFirst  | -                    | false
    //   WithHeaders | load ended                  | Plain       | -                    | true
    //   WithHeaders | load failed                 | WithHeaders | header load again    | false
    //   any         | loadWebPage(path, h)        | PlainFirst if h, else Plain
    //   any         | end of the page before      | unchanged   | -                    | nothing
    //
    // The header-reload flag is state == PlainFirst. An end the layer reported before it carried out
    // the view's last load is the page before's (it finished while the load was on its way): it
    // would otherwise stand for the new page's end and send the headers too early or not at all.
    enum class LoadState
    {
        Plain,       // a page without headers, or a header load that has ended
        PlainFirst,  // the plain load of a header load: the headers are still to be sent
        WithHeaders, // the same address with the headers: its own end is the page's end
    };

    QString _url;
    LoadState _loadState = LoadState::Plain;
    int _failedReloads = 0;
    int _loadGeneration = 0;
    // Loads sent to the browser, and the last of them that the layer has carried out with every end
    // it reported before delivered here; ends count only while the two are equal.
    int _loadsSent = 0;
    int _loadsCarriedOut = 0;
    // The browser: NotAsked until createBrowser, Asked until it is made, which happens once no
    // window holds it back (_browserHeld) and the client exists (_clientWait polls for it).
    enum class BrowserLife
    {
        NotAsked,
        Asked,
        Made,
    };
    BrowserLife _browserLife = BrowserLife::NotAsked;
    bool _browserHeld = false;
    QTimer* _clientWait = nullptr;
    QPointer<QWidget> _browserWidget;
};
