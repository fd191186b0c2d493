/*
 * Shows one browser view in a top-level window. On destruction it marks its handle closed and
 * tells the delegate. A close ends at once when the browser has ended; otherwise the delegate may
 * refuse it.
 */
#include "platform/browser/BrowserWindowWidget.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/BrowserView.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/WindowDelegate.h"

#include <QCloseEvent>
#include <QVBoxLayout>

BrowserWindowWidget::BrowserWindowWidget(const QSharedPointer<BrowserWindow>& window) : _window(window)
{
    // Closing deletes the widget, and the destructor then sets _closed and posts
    // OnWindowDestroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(1024, 768);
}

BrowserWindowWidget::~BrowserWindowWidget()
{
    if (_browserWidget) {
        // Dropped first: the browser widget, a child deleted later in this teardown, would
        // otherwise reach close() on a half-destroyed window.
        disconnect(_browserWidget, nullptr, this, nullptr);
    }
    {
        QMutexLocker lock(&_window->_mutex);
        _window->_closed = true;
    }
    const QSharedPointer<BrowserWindow> window = _window;
    BrowserUiThread::post([window] {
        if (window->_delegate) {
            window->_delegate->OnWindowDestroyed(window);
        }
    });
}

void BrowserWindowWidget::setView(const QSharedPointer<BrowserView>& view)
{
    _view = view;
    if (view) {
        QMutexLocker lock(&view->_mutex);
        view->_window = _window;
    }
    const QSharedPointer<Browser> browser = view ? view->browser() : QSharedPointer<Browser>();
    QWidget* browserWidget = browser ? browser->widget() : nullptr;
    // With no view or no browser widget, the view is still recorded, but nothing is shown.
    if (!browserWidget) {
        return;
    }
    _browserWidget = browserWidget;
    layout()->addWidget(browserWidget);
    browserWidget->show();
    // The window goes with its browser.
    connect(browserWidget, &QObject::destroyed, this, [this] {
        _browserEnded = true;
        close();
    });
}

void BrowserWindowWidget::closeEvent(QCloseEvent* event)
{
    if (!_browserEnded && _window->_delegate) {
        bool canClose = true;
        const QSharedPointer<BrowserWindow> window = _window;
        // Blocks the main thread until the delegate has answered on the browser UI thread.
        BrowserUiThread::runBlocking([&] { canClose = window->_delegate->CanClose(window); });
        if (!canClose) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
