#include "platform/browser/BrowserWidget.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserClient.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/ContextMenuModel.h"
#include "platform/browser/LoadActivityProbe.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "platform/browser/NetError.h"
#include "platform/browser/PopupCatcher.h"
#include "platform/browser/ProcessMessage.h"
#include "platform/browser/QueryChannel.h"
#include "platform/browser/RequestHeaderInterceptor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
int dispositionFor(QWebEnginePage::WebWindowType type)
{
    switch (type) {
    case QWebEnginePage::WebBrowserWindow:
        return WOD_NEW_WINDOW;
    case QWebEnginePage::WebBrowserTab:
        return WOD_NEW_FOREGROUND_TAB;
    case QWebEnginePage::WebDialog:
        return WOD_NEW_POPUP;
    case QWebEnginePage::WebBrowserBackgroundTab:
        return WOD_NEW_BACKGROUND_TAB;
    }
    return WOD_UNKNOWN;
}

// A script target of a new window runs in the page's own renderer, before the window reaches us:
// only web addresses may be opened.
const char kWindowOpenGuard[] = R"JS((function () {
  var open = window.open;
  Object.defineProperty(window, 'open', { configurable: false, writable: false, value: function (url) {
    var target;
    try { target = new URL(url === undefined ? '' : String(url), document.baseURI); } catch (e) { return null; }
    if (target.protocol !== 'http:' && target.protocol !== 'https:') return null;
    return open.apply(window, arguments);
  }});
})();)JS";

// A script run at the creation of each document of the page.
QWebEngineScript documentScript(const QString& name, quint32 worldId, bool subFrames, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(worldId);
    script.setRunsOnSubFrames(subFrames);
    script.setSourceCode(source);
    return script;
}

// What a failed load left in the page: its address, protocol and text.
const char kPageStateScript[] = "[String(location.href), String(location.protocol), document.body ? "
                                "String(document.body.innerText) : '']";
} // namespace

BrowserWidget::BrowserWidget(const QSharedPointer<Browser>& browser, QWidget* parent)
    : QWebEngineView(parent), _browser(browser), _client(browser->client())
{
    _page = new BrowserPage(BrowserProcess::profile(), this);
    _interceptor = new RequestHeaderInterceptor(this);
    _page->setUrlRequestInterceptor(_interceptor);
    _interceptor->setLeftOriginHandler([this](const QUrl& target) {
        stopCurrentLoad();
        _page->load(target);
    });
    _page->setNavigationFilter(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            if (isMainFrame && type == QWebEnginePage::NavigationTypeRedirect &&
                _interceptor->refuseRedirect(url)) {
                // Its failure may come before or after the fresh load is asked for.
                stopCurrentLoad();
                return false;
            }
            return true;
        });
    _page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    _page->setWindowFactory(
        [this](QWebEnginePage::WebWindowType type) { return createPopup(dispositionFor(type)); });

    _page->scripts().insert(documentScript(QStringLiteral("windowOpenGuard"), QWebEngineScript::MainWorld,
                                           true, QString::fromLatin1(kWindowOpenGuard)));

    if (const MessageRouterConfig* config = _client ? _client->queryRouterConfig() : nullptr) {
        _channel = new QWebChannel(this);
        _queryChannel = new QueryChannel(this);
        _channel->registerObject(MessageRouterRendererSide::channelObjectName(), _queryChannel);
        // Out of the page scripts' reach: they get only the query functions.
        _page->setWebChannel(_channel, MessageRouterRendererSide::channelWorldId());
        const MessageRouterRendererSide router(*config);
        _page->scripts().insert(documentScript(QStringLiteral("queryFunctions"), QWebEngineScript::MainWorld,
                                               true, router.functionScriptSource()));
        _page->scripts().insert(documentScript(QStringLiteral("queryChannel"),
                                               MessageRouterRendererSide::channelWorldId(), false,
                                               router.channelScriptSource()));
    }
    setPage(_page);
    BrowserProcess::notePageCreated();

    _activity = new LoadActivityProbe(_page, this);
    connect(_activity, &LoadActivityProbe::activity, this, [this] {
        const QSharedPointer<Browser> browser = _browser;
        if (_client) {
            BrowserUiThread::post([browser] { browser->client()->OnLoadActivity(browser); });
        }
    });
    connect(_page, &QWebEnginePage::loadStarted, this, &BrowserWidget::onLoadStarted);
    connect(_page, &QWebEnginePage::loadFinished, this, &BrowserWidget::onLoadFinished);
    connect(_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        const QSharedPointer<Browser> browser = _browser;
        if (_client) {
            BrowserUiThread::post([browser, title] { browser->client()->OnTitleChange(browser, title); });
        }
    });
    connect(_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        {
            QMutexLocker lock(&_browser->_mutex);
            _browser->_url = url;
        }
        const QSharedPointer<Browser> browser = _browser;
        if (_client) {
            BrowserUiThread::post(
                [browser, url] { browser->client()->OnAddressChange(browser, browser->mainFrame(), url); });
        }
    });
    connect(_page, &QWebEnginePage::renderProcessTerminated, this, [this] { releaseContext(); });
    connect(_page, &QWebEnginePage::windowCloseRequested, this, [this] {
        // Scripts may close only the windows they opened.
        if (_browser->isPopup()) {
            closeBrowser(false);
        }
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (_client && now && (now == this || isAncestorOf(now))) {
            const QSharedPointer<Browser> browser = _browser;
            BrowserUiThread::post([browser] { browser->client()->OnGotFocus(browser); });
        }
    });
}

BrowserWidget::~BrowserWidget()
{
    // A browser also ends with the window that hosts it.
    endBrowser();
    // The page, the first child, goes before the channel and the interceptor it uses.
}

void BrowserWidget::loadUrl(const QUrl& url)
{
    _interceptor->disarm();
    _page->load(url);
}

void BrowserWidget::loadRequest(const QUrl& url, const QMap<QString, QString>& headers)
{
    _interceptor->arm(url, headers);
    _page->load(url);
}

void BrowserWidget::loadString(const QString& html, const QUrl& url)
{
    _interceptor->disarm();
    ++_ownLoadsPending;
    _page->setHtml(html, url);
}

void BrowserWidget::stopCurrentLoad()
{
    // The layer's own page reports nothing anyway.
    if (_loadState != LoadState::OwnPage) {
        _loadState = LoadState::Stopped;
    }
}

void BrowserWidget::onLoadStarted()
{
    ++_loadNumber;
    if (_ownLoadsPending > 0) {
        --_ownLoadsPending;
        _loadState = LoadState::OwnPage;
    } else {
        _loadState = LoadState::Page;
    }
    // The document that queries came from is going away.
    releaseContext();
    if (_loadState == LoadState::OwnPage) {
        _activity->stop();
    } else {
        _activity->start();
    }
    if (_client && _loadState != LoadState::OwnPage) {
        const QSharedPointer<Browser> browser = _browser;
        BrowserUiThread::post([browser] { browser->client()->OnLoadStart(browser, browser->mainFrame()); });
    }
}

void BrowserWidget::onLoadFinished(bool ok)
{
    _activity->stop();
    if (_loadState == LoadState::OwnPage || !_client) {
        return;
    }
    const QSharedPointer<Browser> browser = _browser;
    if (!ok && _loadState == LoadState::Stopped) {
        return;
    }
    if (ok) {
        _interceptor->disarm();
        BrowserUiThread::post([browser] { browser->client()->OnLoadEnd(browser, browser->mainFrame(), 0); });
        return;
    }
    // A real failure shows the engine's error page; an HTTP error with a body is a loaded page; a load
    // replaced by another one is aborted.
    const int loadNumber = _loadNumber;
    const QUrl failedUrl = _page->requestedUrl().isEmpty() ? _page->url() : _page->requestedUrl();
    QPointer<BrowserWidget> self(this);
    _page->runJavaScript(QString::fromLatin1(kPageStateScript), QWebEngineScript::ApplicationWorld,
                         [self, loadNumber, failedUrl](const QVariant& state) {
                             if (self) {
                                 self->reportLoadFailure(loadNumber, failedUrl, state);
                             }
                         });
}

void BrowserWidget::reportLoadFailure(int loadNumber, const QUrl& failedUrl, const QVariant& pageState)
{
    const QSharedPointer<Browser> browser = _browser;
    const QStringList state = pageState.toStringList();
    const QString href = state.value(0);
    const QString protocol = state.value(1);
    const QString text = state.value(2);

    int code = NetError::ERR_ABORTED;
    QString name = QStringLiteral("ERR_ABORTED");
    if (loadNumber == _loadNumber && protocol == QLatin1String("chrome-error:")) {
        name = NetError::findName(text);
        if (name.isEmpty()) {
            name = QStringLiteral("ERR_FAILED");
        }
        code = NetError::codeForName(name);
    } else if (loadNumber == _loadNumber &&
               QUrl(href).adjusted(QUrl::RemoveFragment) == failedUrl.adjusted(QUrl::RemoveFragment)) {
        BrowserUiThread::post([browser] { browser->client()->OnLoadEnd(browser, browser->mainFrame(), 0); });
        return;
    }
    BrowserUiThread::post([browser, code, name, failedUrl] {
        browser->client()->OnLoadError(browser, browser->mainFrame(), code, name, failedUrl);
    });
}

QWebEnginePage* BrowserWidget::createPopup(int disposition)
{
    auto* catcher = new PopupCatcher(_page->profile(), this);
    connect(catcher, &PopupCatcher::targetCaught, this,
            [this, disposition](const QUrl& target) { handlePopupTarget(target, disposition); });
    return catcher;
}

void BrowserWidget::handlePopupTarget(const QUrl& target, int disposition)
{
    if (!_client || _life != Life::Open) {
        return;
    }
    bool cancel = true;
    const QSharedPointer<Browser> browser = _browser;
    BrowserUiThread::runBlocking([&] {
        cancel = browser->client()->OnBeforePopup(browser, browser->mainFrame(), target, QString(),
                                                  static_cast<WindowOpenDisposition>(disposition));
    });
    if (!cancel) {
        const QSharedPointer<Browser> popup = Browser::create(_client, target, nullptr, true);
        if (QWidget* window = popup->widget()) {
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->resize(800, 600);
            window->show();
        }
    }
}

void BrowserWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = _page->createStandardContextMenu();
    QStringList labels;
    for (QAction* action : menu->actions()) {
        labels.append(action->text());
    }
    ContextMenuModel model(labels);
    if (_client) {
        const QSharedPointer<Browser> browser = _browser;
        BrowserUiThread::runBlocking(
            [&] { browser->client()->OnBeforeContextMenu(browser, browser->mainFrame(), &model); });
    }
    const QStringList kept = model.labels();
    for (QAction* action : menu->actions()) {
        if (!kept.contains(action->text())) {
            menu->removeAction(action);
        }
    }
    if (model.count() == 0 || menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BrowserWidget::closeBrowser(bool force)
{
    Q_UNUSED(force) // pages get no chance to keep themselves open: no modal dialogs here
    if (_life != Life::Open) {
        return;
    }
    _life = Life::Closing;
    bool browserEndsItself = false;
    if (_client) {
        const QSharedPointer<Browser> browser = _browser;
        BrowserUiThread::runBlocking([&] { browserEndsItself = browser->client()->DoClose(browser); });
    }
    endBrowser();
    // A window of the layer's own (a pop-up) goes with its browser; so does a host window that was
    // to be told first.
    QWidget* host = window();
    hide();
    if (host == this || !browserEndsItself) {
        if (host != this) {
            host->close();
        }
    }
    deleteLater();
}

void BrowserWidget::endBrowser()
{
    if (_life == Life::Ended) {
        return;
    }
    _life = Life::Ended;
    releaseContext();
    _browser->_closed.storeRelease(1);
    if (_client) {
        const QSharedPointer<Browser> browser = _browser;
        BrowserUiThread::post([browser] { browser->client()->OnBeforeClose(browser); });
    }
}

void BrowserWidget::releaseContext()
{
    if (!_client || !_queryChannel) {
        return;
    }
    _queryChannel->releaseDocument();
    ProcessMessage message;
    message.kind = ProcessMessage::ContextReleased;
    deliverProcessMessage(message);
}

QUrl BrowserWidget::committedUrl() const
{
    // The page's own url() already names a load we asked for while the old document still runs
    // and can still send; the history entry changes only when the new document has replaced it.
    const QWebEngineHistoryItem item = _page->history()->currentItem();
    return item.isValid() ? item.url() : QUrl();
}

void BrowserWidget::deliverProcessMessage(const ProcessMessage& message)
{
    const QSharedPointer<Browser> browser = _browser;
    const QUrl url = committedUrl();
    if (!_client) {
        return;
    }
    BrowserUiThread::post([browser, message, url] {
        const bool handled =
            browser->client()->OnProcessMessageReceived(browser, BrowserFrame(browser, true, url), message);
        if (!handled && message.kind == ProcessMessage::Query) {
            browser->sendQueryAnswer(message.documentToken, message.queryId, false, -1,
                                     MessageRouterRendererSide::canceledMessage());
        }
    });
}

Browser::ImmediateAnswer BrowserWidget::deliverQuery(const ProcessMessage& message)
{
    if (!_client || !BrowserUiThread::isRunning() || BrowserUiThread::isCurrent()) {
        deliverProcessMessage(message);
        return {};
    }
    const QSharedPointer<Browser> browser = _browser;
    const BrowserFrame frame(browser, true, committedUrl());
    Browser::ImmediateAnswer answer;
    answer.documentToken = message.documentToken;
    answer.queryId = message.queryId;
    {
        QMutexLocker lock(&browser->_mutex);
        browser->_immediateAnswer = &answer;
    }
    // The UI thread never waits for this one, so waiting here is safe; handlers are quick.
    BrowserUiThread::runBlocking([&] {
        const bool handled = browser->client()->OnProcessMessageReceived(browser, frame, message);
        if (!handled) {
            browser->sendQueryAnswer(message.documentToken, message.queryId, false, -1,
                                     MessageRouterRendererSide::canceledMessage());
        }
    });
    {
        QMutexLocker lock(&browser->_mutex);
        browser->_immediateAnswer = nullptr;
    }
    return answer;
}

void BrowserWidget::sendQueryAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                                    const QString& message)
{
    if (_queryChannel && _life != Life::Ended) {
        _queryChannel->sendAnswer(documentToken, queryId, success, errorCode, message);
    }
}
