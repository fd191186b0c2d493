#pragma once

#include "platform/browser/BrowserClient.h"
#include "web/BrowserSideJSHandler.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>

class MessageRouterBrowserSide;

// The process-wide browser client, made on the browser UI thread once the browser engine's context is
// ready. It keeps the main browser apart from pop-ups, turns new windows into navigations of the
// opener, shows an error page for failed loads and hands the pages' queries to the bridge handler.
class SimpleHandler : public QObject, public BrowserClient
{
    Q_OBJECT
public:
    // Browser UI thread. The new client becomes the process-wide instance, which keeps it alive.
    explicit SimpleHandler(bool use_views);
    ~SimpleHandler() override;

    static SimpleHandler* instance();
    static QSharedPointer<SimpleHandler> instanceRef();
    static int openBrowserCount();

    // Any thread.
    QSharedPointer<Browser> mainBrowser() const;
    int mainBrowserIdentifier() const;
    int popupCount() const;
    bool useViews() const { return _useViews; }
    void CloseAllBrowsers(bool force_close);

    // The page shown in place of a failed load; address and error text escaped.
    static QString errorPageHtml(const QUrl& failedUrl, const QString& errorText, int errorCode);

    // Browser handlers (browser UI thread).
    void OnBeforeContextMenu(const BrowserRef& browser, const BrowserFrame& frame,
                             ContextMenuModel* model) override;
    void OnTitleChange(const BrowserRef& browser, const QString& title) override;
    bool OnBeforePopup(const BrowserRef& browser, const BrowserFrame& frame, const QUrl& target_url,
                       const QString& target_frame_name, WindowOpenDisposition target_disposition) override;
    void OnAfterCreated(const BrowserRef& browser) override;
    bool DoClose(const BrowserRef& browser) override;
    void OnBeforeClose(const BrowserRef& browser) override;
    void OnLoadEnd(const BrowserRef& browser, const BrowserFrame& frame, int httpStatusCode) override;
    void OnLoadError(const BrowserRef& browser, const BrowserFrame& frame, int errorCode,
                     const QString& errorText, const QUrl& failedUrl) override;
    void OnLoadActivity(const BrowserRef& browser) override;
    bool OnProcessMessageReceived(const BrowserRef& browser, const BrowserFrame& frame,
                                  const ProcessMessage& message) override;
    const MessageRouterConfig* queryRouterConfig() const override;

signals:
    void loadFinish(bool ok);
    // A load under way still brings something (browser UI thread).
    void loadActivity();

private:
    QList<BrowserRef> _popupBrowsers;
    const bool _useViews;
    mutable QMutex _mutex;
    BrowserRef _mainBrowser;
    int _mainBrowserId = 0;
    BrowserSideJSHandler _jsHandler;
    QSharedPointer<MessageRouterBrowserSide> _router;
};
