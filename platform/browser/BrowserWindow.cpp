/*
 * Forwards each window command to the main thread, where the widget lives, and keeps the title and
 * the closed flag under a mutex so that readers on any thread get them at once.
 */
#include "platform/browser/BrowserWindow.h"

#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/BrowserWindowWidget.h"
#include "platform/browser/WindowDelegate.h"

QSharedPointer<BrowserWindow>
BrowserWindow::createTopLevelWindow(const QSharedPointer<WindowDelegate>& delegate)
{
    QSharedPointer<BrowserWindow> window(new BrowserWindow(delegate));
    BrowserUiThread::postToMain([window] {
        window->_widget = new BrowserWindowWidget(window);
        // Posted only once the widget exists, so OnWindowCreated never comes before it.
        BrowserUiThread::post([window] {
            if (window->_delegate) {
                window->_delegate->OnWindowCreated(window);
            }
        });
    });
    return window;
}

void BrowserWindow::withWidget(std::function<void(BrowserWindowWidget*)> command)
{
    // The closure's strong reference keeps the handle alive until the command has run.
    QSharedPointer<BrowserWindow> self = sharedFromThis();
    BrowserUiThread::postToMain([self, command] {
        // A QPointer, null once the widget has deleted itself on close, so commands after that are
        // dropped.
        if (self->_widget) {
            command(self->_widget);
        }
    });
}

void BrowserWindow::addChildView(const QSharedPointer<BrowserView>& view)
{
    withWidget([view](BrowserWindowWidget* widget) { widget->setView(view); });
}

void BrowserWindow::show()
{
    withWidget([](BrowserWindowWidget* widget) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    });
}

void BrowserWindow::setTitle(const QString& title)
{
    {
        QMutexLocker lock(&_mutex);
        // Kept here so that title() answers on any thread without waiting for the main thread.
        _title = title;
    }
    withWidget([title](BrowserWindowWidget* widget) { widget->setWindowTitle(title); });
}

QString BrowserWindow::title() const
{
    QMutexLocker lock(&_mutex);
    return _title;
}

void BrowserWindow::close()
{
    withWidget([](BrowserWindowWidget* widget) { widget->close(); });
}

bool BrowserWindow::isClosed() const
{
    QMutexLocker lock(&_mutex);
    return _closed;
}
