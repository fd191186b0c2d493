#include "platform/browser/BrowserView.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserUiThread.h"

#include <QHash>

namespace {
QMutex registryMutex;
QHash<int, QWeakPointer<BrowserView>>& registry()
{
    static QHash<int, QWeakPointer<BrowserView>> views;
    return views;
}
} // namespace

QSharedPointer<BrowserView> BrowserView::createBrowserView(const QSharedPointer<BrowserClient>& client,
                                                           const QUrl& url)
{
    QSharedPointer<BrowserView> view(new BrowserView);
    BrowserUiThread::postToMain([view, client, url] {
        const QSharedPointer<Browser> browser = Browser::make(client, url, nullptr, false, true);
        {
            QMutexLocker lock(&view->_mutex);
            view->_browser = browser;
        }
        QMutexLocker lock(&registryMutex);
        registry().insert(browser->identifier(), view);
    });
    return view;
}

QSharedPointer<BrowserView> BrowserView::getForBrowser(const QSharedPointer<Browser>& browser)
{
    if (!browser) {
        return {};
    }
    QMutexLocker lock(&registryMutex);
    return registry().value(browser->identifier()).toStrongRef();
}

QSharedPointer<Browser> BrowserView::browser() const
{
    QMutexLocker lock(&_mutex);
    return _browser && !_browser->isClosed() ? _browser : QSharedPointer<Browser>();
}

void BrowserView::requestFocus()
{
    QSharedPointer<BrowserView> self = sharedFromThis();
    BrowserUiThread::postToMain([self] {
        if (const QSharedPointer<Browser> browser = self->browser()) {
            browser->setFocus(true);
        }
    });
}

QSharedPointer<BrowserWindow> BrowserView::window() const
{
    QMutexLocker lock(&_mutex);
    return _window.toStrongRef();
}
