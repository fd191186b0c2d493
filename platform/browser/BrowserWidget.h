#pragma once

#include "platform/browser/Browser.h"

#include <QMap>
#include <QSharedPointer>
#include <QUrl>
#include <QWebEngineView>

class BrowserClient;
class BrowserPage;
class LoadActivityProbe;
class QueryChannel;
class RequestHeaderInterceptor;
class QWebChannel;
struct ProcessMessage;

// The main-thread side of one browser: its view, page and query channel. It reports the page's
// events to the browser's client on the browser UI thread.
class BrowserWidget : public QWebEngineView
{
    Q_OBJECT
public:
    BrowserWidget(const QSharedPointer<Browser>& browser, QWidget* parent);
    ~BrowserWidget() override;

    QSharedPointer<Browser> browser() const { return _browser; }

    void loadUrl(const QUrl& url);
    void loadRequest(const QUrl& url, const QMap<QString, QString>& headers);
    void loadString(const QString& html, const QUrl& url);
    void closeBrowser(bool force);

    void deliverProcessMessage(const ProcessMessage& message);
    // A query, handed over while the page waits for the channel's reply: an answer given at once
    // comes back (given), to go with the reply; otherwise it comes later.
    Browser::ImmediateAnswer deliverQuery(const ProcessMessage& message);
    // Address of the document the main frame shows now.
    QUrl committedUrl() const;
    void sendQueryAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                         const QString& message);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void reportLoadFailure(int loadNumber, const QUrl& failedUrl, const QVariant& pageState);
    QWebEnginePage* createPopup(int disposition);
    void handlePopupTarget(const QUrl& target, int disposition);
    void endBrowser();
    void releaseContext();

    QSharedPointer<Browser> _browser;
    QSharedPointer<BrowserClient> _client;
    BrowserPage* _page = nullptr;
    QWebChannel* _channel = nullptr;
    QueryChannel* _queryChannel = nullptr;
    RequestHeaderInterceptor* _interceptor = nullptr;
    LoadActivityProbe* _activity = nullptr;
    // Load accounting: what the client hears of the main frame's current load. Every load start
    // gives the load a new number and a new state, so a stopped load is known by its number: its
    // late failure is dropped, and the fresh load's own failure is still reported.
    //
    //   state   | entered by                                        | its end  | its failure
    //   NoLoad  | construction                                      | reported | reported
    //   Page    | the start of any load but a loadString page       | reported | reported
    //   OwnPage | the start of a loadString page (the error page)   | dropped  | dropped
    //   Stopped | stopCurrentLoad from NoLoad or Page: a header     | reported | dropped
    //           | load left its origin and is made afresh plainly   |          |
    //
    // Only the next load start leaves a state.
    enum class LoadState
    {
        NoLoad,
        Page,
        OwnPage,
        Stopped,
    };
    // Closing: the client is asked whether the browser ends itself; Ended: the browser is gone for
    // the client (OnBeforeClose posted), and no answers go to the page any more.
    enum class Life
    {
        Open,
        Closing,
        Ended,
    };

    void stopCurrentLoad();

    int _loadNumber = 0;
    int _ownLoadsPending = 0; // loads from strings whose start has not come yet
    LoadState _loadState = LoadState::NoLoad;
    Life _life = Life::Open;
};
