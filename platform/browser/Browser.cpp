/*
 * Browser is a handle usable from any thread over a BrowserWidget that lives on the main thread:
 * each command becomes a closure posted to the main thread, where it runs only if the handle and
 * its widget still exist. make builds handle and widget together, records the URL, tells the
 * client later on the UI thread and starts the first load. A mutex guards the URL, zoom level and
 * pending immediate answer, which several threads touch.
 */
#include "platform/browser/Browser.h"

#include "platform/browser/BrowserClient.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/BrowserWidget.h"

#include <QAtomicInt>
#include <cmath>

namespace {
// fetchAndAddOrdered returns the old value, so the first browser gets identifier 1, the second 2.
QAtomicInt nextIdentifier{0};
} // namespace

Browser::Browser(const QSharedPointer<BrowserClient>& client, bool isPopup, bool inView)
    : _identifier(nextIdentifier.fetchAndAddOrdered(1) + 1), _isPopup(isPopup), _inView(inView),
      _client(client)
{}

Browser::~Browser() = default;

QSharedPointer<Browser> Browser::create(const QSharedPointer<BrowserClient>& client, const QUrl& url,
                                        QWidget* parent, bool isPopup)
{
    return make(client, url, parent, isPopup, false);
}

QSharedPointer<Browser> Browser::make(const QSharedPointer<BrowserClient>& client, const QUrl& url,
                                      QWidget* parent, bool isPopup, bool inView)
{
    Q_ASSERT(BrowserUiThread::isMainThread());
    // The handle is owned by a QSharedPointer before the widget gets it, because mainFrame and
    // withWidget rely on sharedFromThis.
    QSharedPointer<Browser> browser(new Browser(client, isPopup, inView));
    browser->_widget = new BrowserWidget(browser, parent);
    {
        QMutexLocker lock(&browser->_mutex);
        browser->_url = url;
    }
    if (client) {
        // The closure holds a strong copy, so the browser outlives the call until OnAfterCreated
        // has run.
        const QSharedPointer<Browser> created = browser;
        BrowserUiThread::post([created] { created->client()->OnAfterCreated(created); });
    }
    if (url.isValid() && !url.isEmpty()) {
        browser->_widget->loadUrl(url);
    }
    return browser;
}

BrowserFrame Browser::mainFrame() const
{
    QUrl url;
    {
        QMutexLocker lock(&_mutex);
        url = _url;
    }
    // The frame needs a non-const handle, which the const overload of sharedFromThis does not
    // give.
    return BrowserFrame(const_cast<Browser*>(this)->sharedFromThis(), true, url);
}

void Browser::withWidget(std::function<void(BrowserWidget*)> command)
{
    // Only a weak pointer crosses threads: a browser released before the closure runs is skipped
    // rather than kept alive, and a widget already destroyed leaves the QPointer null and is
    // skipped too.
    QWeakPointer<Browser> weak = sharedFromThis();
    BrowserUiThread::postToMain([weak, command] {
        if (const QSharedPointer<Browser> browser = weak.toStrongRef(); browser && browser->_widget) {
            command(browser->_widget);
        }
    });
}

void Browser::loadUrl(const QUrl& url)
{
    withWidget([url](BrowserWidget* widget) { widget->loadUrl(url); });
}

void Browser::loadRequest(const QUrl& url, const QMap<QString, QString>& headers)
{
    withWidget([url, headers](BrowserWidget* widget) { widget->loadRequest(url, headers); });
}

void Browser::loadString(const QString& html, const QUrl& url)
{
    withWidget([html, url](BrowserWidget* widget) { widget->loadString(html, url); });
}

void Browser::setZoomLevel(double level)
{
    {
        QMutexLocker lock(&_mutex);
        _zoomLevel = level;
    }
    withWidget(
        [level](BrowserWidget* widget) { widget->setZoomFactor(qBound(0.25, std::pow(1.2, level), 5.0)); });
}

double Browser::zoomLevel() const
{
    QMutexLocker lock(&_mutex);
    return _zoomLevel;
}

void Browser::goBack()
{
    withWidget([](BrowserWidget* widget) { widget->back(); });
}

void Browser::goForward()
{
    withWidget([](BrowserWidget* widget) { widget->forward(); });
}

void Browser::setFocus(bool focus)
{
    withWidget([focus](BrowserWidget* widget) {
        if (focus) {
            widget->setFocus(Qt::OtherFocusReason);
        } else {
            widget->clearFocus();
        }
    });
}

void Browser::closeBrowser(bool force)
{
    withWidget([force](BrowserWidget* widget) { widget->closeBrowser(force); });
}

bool Browser::tryCloseBrowser()
{
    if (isClosed()) {
        return true;
    }
    closeBrowser(false);
    return false;
}

QWidget* Browser::widget() const
{
    Q_ASSERT(BrowserUiThread::isMainThread());
    return _widget;
}

void Browser::sendQueryAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                              const QString& message)
{
    {
        QMutexLocker lock(&_mutex);
        // Only an unanswered query whose document token and id match the pending delivery is
        // answered in place, under the lock; any other answer goes to the widget on the main
        // thread.
        if (_immediateAnswer && !_immediateAnswer->given &&
            _immediateAnswer->documentToken == documentToken && _immediateAnswer->queryId == queryId) {
            _immediateAnswer->given = true;
            _immediateAnswer->success = success;
            _immediateAnswer->errorCode = errorCode;
            _immediateAnswer->message = message;
            return;
        }
    }
    withWidget([=](BrowserWidget* widget) {
        widget->sendQueryAnswer(documentToken, queryId, success, errorCode, message);
    });
}
