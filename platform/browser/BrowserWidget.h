#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QUrl>
#include <QWebEngineView>

class Browser;
class BrowserClient;
class BrowserPage;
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
    // comes back as the reply ({success, code, message}); otherwise null, and it comes later.
    QVariant deliverQuery(const ProcessMessage& message);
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
    int _loadNumber = 0;
    int _ownLoadsPending = 0; // loads from strings: not reported
    bool _currentLoadIsOwn = false;
    int _abandonedLoad = -1; // a load stopped to be made afresh: its failure is not reported
    bool _closing = false;
    bool _ended = false;
};
