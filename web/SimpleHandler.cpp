#include "web/SimpleHandler.h"

#include "core/ErrorCodes.h"
#include "core/LogBudget.h"
#include "core/LogMgr.h"
#include "core/LogText.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/BrowserView.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/ContextMenuModel.h"
#include "platform/browser/MessageRouterBrowserSide.h"
#include "platform/browser/NetError.h"
#include "web/messageRouterConfig.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QtDebug>

static_assert(ErrorCodes::kLoadAborted == NetError::ERR_ABORTED,
              "an abandoned load is Chromium's ERR_ABORTED");

namespace {
QAtomicPointer<SimpleHandler> currentInstance;
QAtomicInt openBrowsers;

QMutex& holderMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keeps the process-wide client alive for the rest of the process.
QSharedPointer<SimpleHandler>& holder()
{
    static QSharedPointer<SimpleHandler> client;
    return client;
}

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

SimpleHandler::SimpleHandler(bool use_views) : _useViews(use_views), _jsHandler(this)
{
    _router = MessageRouterBrowserSide::create(messageRouterConfig());
    _router->addHandler(&_jsHandler, true);
    QSharedPointer<SimpleHandler> self(this);
    QSharedPointer<SimpleHandler> previous;
    {
        QMutexLocker lock(&holderMutex());
        previous = holder();
        holder() = self;
        currentInstance.storeRelease(this);
    }
}

SimpleHandler::~SimpleHandler()
{
    currentInstance.testAndSetOrdered(this, nullptr);
    _router.clear();
}

SimpleHandler* SimpleHandler::instance()
{
    return currentInstance.loadAcquire();
}

QSharedPointer<SimpleHandler> SimpleHandler::instanceRef()
{
    QMutexLocker lock(&holderMutex());
    return holder();
}

int SimpleHandler::openBrowserCount()
{
    return openBrowsers.loadAcquire();
}

QSharedPointer<Browser> SimpleHandler::mainBrowser() const
{
    QMutexLocker lock(&_mutex);
    return _mainBrowser;
}

int SimpleHandler::mainBrowserIdentifier() const
{
    QMutexLocker lock(&_mutex);
    return _mainBrowserId;
}

int SimpleHandler::popupCount() const
{
    QMutexLocker lock(&_mutex);
    return _popupBrowsers.size();
}

void SimpleHandler::OnBeforeContextMenu(const BrowserRef&, const BrowserFrame&, ContextMenuModel* model)
{
    model->clear();
}

void SimpleHandler::OnTitleChange(const BrowserRef& browser, const QString& title)
{
    // A page may change its title as often as it likes.
    const LogBudget::Scope fromPage(&LogBudget::pages());
    qDebug("OnTitleChange");
    if (_useViews) {
        const QSharedPointer<BrowserView> view = BrowserView::getForBrowser(browser);
        if (const QSharedPointer<BrowserWindow> window =
                view ? view->window() : QSharedPointer<BrowserWindow>()) {
            window->setTitle(title);
            qDebug("OnTitleChange 111");
        }
    } else {
        // Without a title of its own a page's title is its address, shown without a scheme.
        qDebug("%s", qUtf8Printable(LogText::bounded(LogText::withAddresses(title))));
    }
}

bool SimpleHandler::OnBeforePopup(const BrowserRef& browser, const BrowserFrame&, const QUrl& target_url,
                                  const QString&, WindowOpenDisposition target_disposition)
{
    // Pages may open only web addresses.
    if (!isWebAddress(target_url)) {
        return true;
    }
    switch (target_disposition) {
    case WOD_NEW_FOREGROUND_TAB:
    case WOD_NEW_BACKGROUND_TAB:
    case WOD_NEW_POPUP:
    case WOD_NEW_WINDOW:
        browser->mainFrame().loadUrl(target_url);
        return true;
    default:
        return false;
    }
}

void SimpleHandler::OnAfterCreated(const BrowserRef& browser)
{
    qDebug("OnAfterCreated");
    {
        QMutexLocker lock(&_mutex);
        // With views the views window's browser is the main one, whichever thread made its browser
        // first; the web view's is then neither main nor a pop-up.
        if (!_mainBrowser && (!_useViews || browser->isInView())) {
            _mainBrowser = browser;
            _mainBrowserId = browser->identifier();
        } else if (browser->isPopup()) {
            _popupBrowsers.append(browser);
        }
    }
    openBrowsers.ref();
}

bool SimpleHandler::DoClose(const BrowserRef&)
{
    return true;
}

void SimpleHandler::OnBeforeClose(const BrowserRef& browser)
{
    qDebug("OnBeforeClose");
    _router->OnBeforeClose(browser);
    {
        QMutexLocker lock(&_mutex);
        if (browser->identifier() == _mainBrowserId) {
            _mainBrowser.clear();
        } else if (browser->isPopup()) {
            for (int i = 0; i < _popupBrowsers.size(); ++i) {
                if (_popupBrowsers.at(i)->isSame(browser)) {
                    _popupBrowsers.removeAt(i);
                    break;
                }
            }
        }
    }
    openBrowsers.deref();
}

void SimpleHandler::CloseAllBrowsers(bool force_close)
{
    qDebug("CloseAllBrowsers");
    if (!BrowserUiThread::isCurrent()) {
        // The process-wide reference keeps the client alive until the task has run.
        const QSharedPointer<SimpleHandler> keepAlive = instanceRef();
        BrowserUiThread::post([this, keepAlive, force_close] { CloseAllBrowsers(force_close); });
        return;
    }
    QList<BrowserRef> popups;
    BrowserRef mainBrowser;
    {
        QMutexLocker lock(&_mutex);
        popups = _popupBrowsers;
        mainBrowser = _mainBrowser;
    }
    if (!popups.isEmpty()) {
        for (const BrowserRef& popup : qAsConst(popups)) {
            popup->closeBrowser(force_close);
        }
        return;
    }
    if (mainBrowser) {
        mainBrowser->closeBrowser(force_close);
    }
}

QString SimpleHandler::errorPageHtml(const QUrl& failedUrl, const QString& errorText, int errorCode)
{
    const QString address = failedUrl.toString(QUrl::RemoveUserInfo).toHtmlEscaped();
    // A title of its own: the window would otherwise show the page's raw data: address.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Failed to load ") + address +
           QStringLiteral("</title></head><body bgcolor=\"white\"><h2>Failed to load URL ") + address +
           QStringLiteral(" with error ") + errorText.toHtmlEscaped() + QStringLiteral(" (") +
           QString::number(errorCode) + QStringLiteral(").</h2></body></html>");
}

void SimpleHandler::OnLoadEnd(const BrowserRef&, const BrowserFrame&, int)
{
    qDebug("OnLoadEnd:");
    emit loadFinish(true);
}

void SimpleHandler::OnLoadError(const BrowserRef&, const BrowserFrame& frame, int errorCode,
                                const QString& errorText, const QUrl& failedUrl)
{
    qDebug("OnLoadError");
    qDebug("%d", errorCode);
    qDebug("%s", qUtf8Printable(LogText::bounded(errorText)));
    qDebug("%s", qUtf8Printable(LogText::address(failedUrl.toString())));
    if (errorCode == ErrorCodes::kLoadAborted) {
        return;
    }
    frame.loadString(errorPageHtml(failedUrl, errorText, errorCode), failedUrl);
    emit loadFinish(false);
}

void SimpleHandler::OnLoadActivity(const BrowserRef&)
{
    emit loadActivity();
}

bool SimpleHandler::OnProcessMessageReceived(const BrowserRef& browser, const BrowserFrame& frame,
                                             const ProcessMessage& message)
{
    // Every line a query causes on this thread, the bridge handler's included.
    const LogBudget::Scope fromPage(&LogBudget::pages());
    LogMgr::debugLine(QStringLiteral("OnProcessMessageReceived"));
    return _router->OnProcessMessageReceived(browser, frame, message);
}

const MessageRouterConfig* SimpleHandler::queryRouterConfig() const
{
    return &messageRouterConfig();
}
