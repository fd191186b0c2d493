#pragma once

#include <QMutex>
#include <QSharedPointer>
#include <QUrl>

class Browser;
class BrowserClient;
class BrowserWindow;

// A browser made to be put into a top-level browser window. Any thread; the browser itself is
// made on the main thread right after.
class BrowserView : public QEnableSharedFromThis<BrowserView>
{
public:
    static QSharedPointer<BrowserView> createBrowserView(const QSharedPointer<BrowserClient>& client,
                                                         const QUrl& url);
    // The view that holds the browser, or null.
    static QSharedPointer<BrowserView> getForBrowser(const QSharedPointer<Browser>& browser);

    // Null until the browser has been made, and again once it has ended.
    QSharedPointer<Browser> browser() const;
    void requestFocus();
    // The window the view was put into, or null.
    QSharedPointer<BrowserWindow> window() const;

private:
    friend class BrowserWindowWidget;
    BrowserView() = default;

    mutable QMutex _mutex;
    QSharedPointer<Browser> _browser;
    QWeakPointer<BrowserWindow> _window;
};
