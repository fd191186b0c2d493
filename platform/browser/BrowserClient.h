#pragma once

#include "platform/browser/BrowserFrame.h"
#include "platform/browser/WindowOpenDisposition.h"

#include <QSharedPointer>
#include <QString>
#include <QUrl>

class Browser;
class ContextMenuModel;
struct MessageRouterConfig;
struct ProcessMessage;

using BrowserRef = QSharedPointer<Browser>;

// The handlers of a browser. Every call comes on the browser UI thread; the defaults do what the
// engine does without a handler.
class BrowserClient
{
public:
    virtual ~BrowserClient() = default;

    // Life span.
    virtual void OnAfterCreated(const BrowserRef& browser) {}
    // True: the browser ends by itself; false: the window that hosts it is closed first.
    virtual bool DoClose(const BrowserRef& browser) { return false; }
    virtual void OnBeforeClose(const BrowserRef& browser) {}
    // True cancels the new window; false lets the layer open it as a pop-up browser of this client.
    virtual bool OnBeforePopup(const BrowserRef& browser, const BrowserFrame& frame, const QUrl& targetUrl,
                               const QString& targetFrameName, WindowOpenDisposition disposition)
    {
        return false;
    }

    // Context menu: whatever is left in the model is shown.
    virtual void OnBeforeContextMenu(const BrowserRef& browser, const BrowserFrame& frame,
                                     ContextMenuModel* model)
    {}

    // Display.
    virtual void OnTitleChange(const BrowserRef& browser, const QString& title) {}
    virtual void OnAddressChange(const BrowserRef& browser, const BrowserFrame& frame, const QUrl& url) {}

    // Focus.
    virtual void OnGotFocus(const BrowserRef& browser) {}

    // Load, main frame.
    virtual void OnLoadStart(const BrowserRef& browser, const BrowserFrame& frame) {}
    // httpStatusCode is 0: the engine does not report it.
    virtual void OnLoadEnd(const BrowserRef& browser, const BrowserFrame& frame, int httpStatusCode) {}
    virtual void OnLoadError(const BrowserRef& browser, const BrowserFrame& frame, int errorCode,
                             const QString& errorText, const QUrl& failedUrl)
    {}
    // A load still under way brings something: its document came or grew. About once a second
    // at most, from the load start to its end or error.
    virtual void OnLoadActivity(const BrowserRef& browser) {}

    // Messages of the page's query functions. False: nobody took it (a query is then answered as
    // cancelled).
    virtual bool OnProcessMessageReceived(const BrowserRef& browser, const BrowserFrame& frame,
                                          const ProcessMessage& message)
    {
        return false;
    }
    // The names of the query functions that this client's pages get; null: none.
    virtual const MessageRouterConfig* queryRouterConfig() const { return nullptr; }
};
