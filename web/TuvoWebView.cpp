#include "web/TuvoWebView.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "net/HttpMgr.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/UrlOrigin.h"
#include "web/SimpleHandler.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {
// The zoom is set once per process, by the first page load of any view.
bool firstZoomApplied = false;
const double kFirstZoomLevel = -1.2;
const int kClientPollMs = 20;

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

bool get_header(QMap<QString, QString>& headerMap)
{
    qDebug("get_header...");
    const QList<QPair<QByteArray, QByteArray>> headers = HttpMgr::fixedHeaders();
    QString hardwareAddress;
    for (const auto& header : headers) {
        const QString name = QString::fromLatin1(header.first);
        const QString value = QString::fromUtf8(header.second);
        headerMap.insert(name, value);
        if (name == QLatin1String("x-uuid")) {
            hardwareAddress = value;
        } else if (name == QLatin1String("User-Agent")) {
            // It ends with the hardware address (sent before it), which identifies the machine for
            // good: the service gets it, the log does not.
            QString logged = value;
            if (!hardwareAddress.isEmpty()) {
                logged.replace(hardwareAddress, QStringLiteral("<device>"));
            }
            qInfo("User-Agent:%s", qUtf8Printable(logged));
        }
    }
    return true;
}

TuvoWebView::TuvoWebView(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background:rgb(200,200,200);"));
    createBrowser();
}

TuvoWebView::~TuvoWebView() = default;

QString TuvoWebView::pagePath(int webPage)
{
    switch (webPage) {
    case WEB_PAGE_INDEX:
        return QStringLiteral("/pc/#!/");
    case WEB_PAGE_CHANNEL:
        return QStringLiteral("/pc/#!/channel");
    case WEB_PAGE_MV:
        return QStringLiteral("/pc/#!/mv");
    case WEB_PAGE_BELL:
        return QStringLiteral("/pc/#!/bell");
    case WEB_PAGE_BELL_BUYED:
        return QStringLiteral("/pc/#!/bell/buyed");
    case WEB_PAGE_BELL_MINE:
        return QStringLiteral("/pc/#!/bell/mine");
    case WEB_PAGE_SOUND_UPLOAD:
        return QStringLiteral("/pc/#!/sound/upload");
    case WEB_PAGE_PAY_MEMBERSHIP:
        return QStringLiteral("/pc/#!/pay/membership");
    case WEB_PAGE_PAY_COINS:
        return QStringLiteral("/pc/#!/pay/coins");
    case WEB_PAGE_USER_EDIT:
        return QStringLiteral("/pc/#!/user/edit");
    default:
        return QString();
    }
}

QSharedPointer<Browser> TuvoWebView::mainBrowser() const
{
    SimpleHandler* client = SimpleHandler::instance();
    return client ? client->mainBrowser() : QSharedPointer<Browser>();
}

void TuvoWebView::createBrowser()
{
    if (_browserLife != BrowserLife::NotAsked) {
        return;
    }
    _browserLife = BrowserLife::Asked;
    _url = AppConfig::webBase();
    // From the event loop, so that a window lent the view in this same turn can hold it back.
    QMetaObject::invokeMethod(this, &TuvoWebView::createBrowserWhenFree, Qt::QueuedConnection);
}

bool TuvoWebView::holdBrowserCreation()
{
    if (_browserLife == BrowserLife::Made) {
        return false;
    }
    _browserHeld = true;
    return true;
}

void TuvoWebView::releaseBrowserCreation()
{
    if (!_browserHeld) {
        return;
    }
    _browserHeld = false;
    if (_browserLife == BrowserLife::Asked) {
        createBrowserWhenFree();
    }
}

void TuvoWebView::createBrowserWhenFree()
{
    if (_browserHeld || _browserLife != BrowserLife::Asked || _clientWait) {
        return;
    }
    if (SimpleHandler::instanceRef()) {
        createBrowserWithClient();
        return;
    }
    // The client is made on the browser UI thread in parallel.
    _clientWait = new QTimer(this);
    _clientWait->setInterval(kClientPollMs);
    connect(_clientWait, &QTimer::timeout, this, [this] {
        if (SimpleHandler::instanceRef()) {
            _clientWait->stop();
            _clientWait->deleteLater();
            _clientWait = nullptr;
            createBrowserWhenFree();
        }
    });
    _clientWait->start();
}

void TuvoWebView::createBrowserWithClient()
{
    const QSharedPointer<SimpleHandler> client = SimpleHandler::instanceRef();
    if (!client) {
        return;
    }
    _browserLife = BrowserLife::Made;
    connect(client.data(), &SimpleHandler::loadFinish, this, &TuvoWebView::slot_reLoad);
    connect(client.data(), &SimpleHandler::loadActivity, this, &TuvoWebView::loadActivity);
    // The web base, unless a page was asked for before the browser came: that page is loaded instead
    // of being lost (with the headers asked for, its end sends them as for any header load).
    const QSharedPointer<Browser> browser = Browser::create(client, QUrl(_url), this);
    _browserWidget = browser->widget();
    placeBrowserWidget();
    if (_browserWidget) {
        _browserWidget->show();
    }
}

void TuvoWebView::placeBrowserWidget()
{
    if (_browserWidget) {
        _browserWidget->setGeometry(0, 0, width(), height());
    }
}

QString TuvoWebView::webUrl(QString path) const
{
    return AppConfig::webBase() + path;
}

void TuvoWebView::loadWebPage(QString path, bool withHeaders)
{
    if (path.isEmpty()) {
        return;
    }
    _url = webUrl(path);
    // With headers, this plain load comes first; its end sends the same address with the headers.
    _loadState = withHeaders ? LoadState::PlainFirst : LoadState::Plain;
    _failedReloads = 0;
    ++_loadGeneration;
    if (const QSharedPointer<Browser> browser = mainBrowser()) {
        browser->mainFrame().loadUrl(QUrl(_url));
        noteLoadSent();
        if (!firstZoomApplied) {
            firstZoomApplied = true;
            browser->setZoomLevel(kFirstZoomLevel);
        }
    }
}

void TuvoWebView::updateWebPage(const WEB_PAGE_TYPE& _webPage, bool withHeaders)
{
    loadWebPage(pagePath(_webPage), withHeaders);
    qInfo("TuvoWebView updateWebPage _webPage:%d", static_cast<int>(_webPage));
}

void TuvoWebView::showMvInfo(QString id)
{
    loadWebPage(QStringLiteral("/pc/#!/mv/info/") + percentEncoded(id), false);
}

void TuvoWebView::showSoundInfo(QString id)
{
    loadWebPage(QStringLiteral("/pc/#!/sound/info/") + percentEncoded(id), false);
}

void TuvoWebView::searchMusic(QString keyword)
{
    loadWebPage(QStringLiteral("/pc/#!/search?type=1&keyword=") + percentEncoded(keyword), false);
}

void TuvoWebView::reLoad(std::string url)
{
    qInfo("webView reLoad... ");
    loadWithHeaders(QString::fromStdString(url));
}

void TuvoWebView::loadWithHeaders(const QString& url)
{
    const QSharedPointer<Browser> browser = mainBrowser();
    if (!browser) {
        return;
    }
    const QUrl address(url);
    QMap<QString, QString> headerMap;
    // The token is for the web site only.
    if (isSameOrigin(address, QUrl(AppConfig::webBase())) && get_header(headerMap)) {
        browser->mainFrame().loadRequest(address, headerMap);
    } else {
        browser->mainFrame().loadUrl(address);
    }
    noteLoadSent();
}

void TuvoWebView::loadRememberedUrl()
{
    if (_url.isEmpty()) {
        return;
    }
    if (const QSharedPointer<Browser> browser = mainBrowser()) {
        browser->mainFrame().loadUrl(QUrl(_url));
        noteLoadSent();
    }
}

void TuvoWebView::noteLoadSent()
{
    const int sent = ++_loadsSent;
    const QPointer<TuvoWebView> self(this);
    // Each hop keeps the order of what was queued before it: the load is carried out on the main
    // thread, the ends reported until then are emitted on the UI thread, and reach slot_reLoad
    // before this comes back.
    BrowserUiThread::postToMain([self, sent] {
        BrowserUiThread::post([self, sent] {
            BrowserUiThread::postToMain([self, sent] {
                if (self) {
                    self->_loadsCarriedOut = sent;
                }
            });
        });
    });
}

bool TuvoWebView::mayReloadAfterFailure()
{
    // Counted past the bound too, so that a refusal shows as given up.
    ++_failedReloads;
    return _failedReloads <= kMaxFailedReloads;
}

void TuvoWebView::reloadAfterFailure(bool withHeaders)
{
    const int generation = _loadGeneration;
    Clock::singleShot(kReloadPauseMs, this, [this, generation, withHeaders] {
        if (generation != _loadGeneration) {
            return; // another page was asked for meanwhile
        }
        if (withHeaders) {
            reLoad(_url.toStdString());
        } else {
            loadRememberedUrl();
        }
    });
}

void TuvoWebView::slot_reLoad(bool _flag)
{
    if (_loadsCarriedOut != _loadsSent) {
        qDebug("TuvoWebView slot_reLoad:%d of the page before", _flag ? 1 : 0);
        return;
    }
    // The moves are tabled at LoadState.
    switch (_loadState) {
    case LoadState::PlainFirst:
        // The plain load has ended one way or the other: the page is loaded again with the headers,
        // and only the end of that load reports the page as loaded.
        if (_flag) {
            _failedReloads = 0;
            _loadState = LoadState::WithHeaders;
            reLoad(_url.toStdString());
        } else if (mayReloadAfterFailure()) {
            _loadState = LoadState::WithHeaders;
            reloadAfterFailure(true);
        }
        emit loadFinish(false);
        break;
    case LoadState::WithHeaders:
        if (_flag) {
            _loadState = LoadState::Plain;
            _failedReloads = 0;
        } else if (mayReloadAfterFailure()) {
            reloadAfterFailure(true);
        }
        emit loadFinish(_flag);
        break;
    case LoadState::Plain:
        // The layer reports no load end for its own error page, so every successful end here is a
        // real page and may reset the bound.
        if (_flag) {
            _failedReloads = 0;
        } else if (mayReloadAfterFailure()) {
            reloadAfterFailure(false);
        }
        emit loadFinish(_flag);
        break;
    }
    qDebug("TuvoWebView slot_reLoad:%d", _flag ? 1 : 0);
}

void TuvoWebView::gotoBack()
{
    const QSharedPointer<Browser> browser = mainBrowser();
    QWidget* widget = browser ? browser->widget() : nullptr;
    if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->history()->canGoBack()) {
        browser->goBack();
    }
}

void TuvoWebView::gotoForward()
{
    const QSharedPointer<Browser> browser = mainBrowser();
    QWidget* widget = browser ? browser->widget() : nullptr;
    if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->history()->canGoForward()) {
        browser->goForward();
    }
}

void TuvoWebView::slot_clearCefCookie()
{
    BrowserProcess::deleteAllCookies();
}

void TuvoWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBrowserWidget();
}

void TuvoWebView::closeEvent(QCloseEvent* event)
{
    if (SimpleHandler* client = SimpleHandler::instance()) {
        if (const QSharedPointer<Browser> browser = client->mainBrowser()) {
            browser->closeBrowser(false);
            client->CloseAllBrowsers(false);
        }
    }
    event->accept();
}
