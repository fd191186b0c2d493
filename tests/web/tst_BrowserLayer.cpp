// The browser layer under the client: what a client is told and on which thread, loads by request
// with headers, loads from strings, zoom, history, pop-ups, permissions, dialogs and cookies.
#include "BrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "platform/browser/BrowserClient.h"
#include "platform/browser/BrowserView.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/ContextMenuModel.h"
#include "web/SimpleWindowDelegate.h"

#include <QMenu>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using namespace browsertest;

namespace {
// A client that keeps the engine's defaults and records what it is told.
class RecordingClient : public BrowserClient
{
public:
    struct Event
    {
        QString what;
        QString detail;
        int browserId = 0;
        bool onUiThread = false;
    };

    bool allowPopups = true;

    QList<Event> events() const
    {
        QMutexLocker lock(&_mutex);
        return _events;
    }
    int count(const QString& what) const
    {
        int n = 0;
        for (const Event& event : events()) {
            n += event.what == what ? 1 : 0;
        }
        return n;
    }
    QStringList details(const QString& what) const
    {
        QStringList found;
        for (const Event& event : events()) {
            if (event.what == what) {
                found.append(event.detail);
            }
        }
        return found;
    }
    bool allOnUiThread() const
    {
        for (const Event& event : events()) {
            if (!event.onUiThread) {
                return false;
            }
        }
        return true;
    }
    QList<BrowserRef> popups() const
    {
        QMutexLocker lock(&_mutex);
        return _popups;
    }

    void OnAfterCreated(const BrowserRef& browser) override
    {
        record(QStringLiteral("created"), browser->isPopup() ? QStringLiteral("popup") : QString(), browser);
        if (browser->isPopup()) {
            QMutexLocker lock(&_mutex);
            _popups.append(browser);
        }
    }
    void OnBeforeClose(const BrowserRef& browser) override { record(QStringLiteral("closed"), {}, browser); }
    bool OnBeforePopup(const BrowserRef& browser, const BrowserFrame&, const QUrl& target, const QString&,
                       WindowOpenDisposition disposition) override
    {
        record(QStringLiteral("popup"), QStringLiteral("%1 %2").arg(disposition).arg(target.toString()),
               browser);
        return !allowPopups;
    }
    void OnBeforeContextMenu(const BrowserRef& browser, const BrowserFrame&, ContextMenuModel* model) override
    {
        record(QStringLiteral("menu"), QString::number(model->count()), browser);
    }
    void OnTitleChange(const BrowserRef& browser, const QString& title) override
    {
        record(QStringLiteral("title"), title, browser);
    }
    void OnAddressChange(const BrowserRef& browser, const BrowserFrame&, const QUrl& url) override
    {
        record(QStringLiteral("address"), url.toString(), browser);
    }
    void OnGotFocus(const BrowserRef& browser) override { record(QStringLiteral("focus"), {}, browser); }
    void OnLoadStart(const BrowserRef& browser, const BrowserFrame& frame) override
    {
        record(QStringLiteral("start"), frame.url().toString(), browser);
    }
    void OnLoadEnd(const BrowserRef& browser, const BrowserFrame& frame, int) override
    {
        record(QStringLiteral("end"), frame.url().path(), browser);
    }
    void OnLoadError(const BrowserRef& browser, const BrowserFrame&, int code, const QString& text,
                     const QUrl&) override
    {
        record(QStringLiteral("error"), QStringLiteral("%1 %2").arg(code).arg(text), browser);
    }

private:
    void record(const QString& what, const QString& detail, const BrowserRef& browser)
    {
        QMutexLocker lock(&_mutex);
        _events.append({what, detail, browser->identifier(), BrowserUiThread::isCurrent()});
    }

    mutable QMutex _mutex;
    QList<Event> _events;
    QList<BrowserRef> _popups;
};
} // namespace

class TestBrowserLayer : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;
    QSharedPointer<RecordingClient> _client;
    QSharedPointer<Browser> _browser;

    bool load(const QString& path, bool secondOrigin = false)
    {
        const QUrl url = _server.url(path, secondOrigin);
        const int ends = _client->count(QStringLiteral("end"));
        _browser->loadUrl(url);
        // This load's own end: the end of the page before may still be on its way to the client.
        return QTest::qWaitFor(
            [&] { return _client->details(QStringLiteral("end")).mid(ends).contains(url.path()); }, 20000);
    }

    QWebEngineView* view() { return qobject_cast<QWebEngineView*>(_browser->widget()); }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.listen());
        _server.setPage("/a.html", "<html><head><title>page a</title></head><body>a</body></html>");
        _server.setPage("/b.html", "<html><head><title>page b</title></head><body>b</body></html>");
        _server.setPage("/landing.html", "<html><body>landing</body></html>");
        _server.setRedirect("/same.html", _server.url(QStringLiteral("/landing.html")));
        _server.setRedirect("/away.html", _server.url(QStringLiteral("/landing.html"), true));
        _server.setPage("/opener.html", "<html><body>opener</body></html>");
        _client.reset(new RecordingClient);
        _browser = Browser::create(_client, _server.url(QStringLiteral("/a.html")));
        view()->resize(640, 480);
        view()->show();
        QTRY_VERIFY_WITH_TIMEOUT(_client->count(QStringLiteral("end")) >= 1, 30000);
    }

    void eventsComeOnTheUiThread()
    {
        QVERIFY(load(QStringLiteral("/b.html")));
        QTRY_VERIFY_WITH_TIMEOUT(_client->details(QStringLiteral("title")).contains(QStringLiteral("page b")),
                                 10000);
        QVERIFY(_client->details(QStringLiteral("address"))
                    .contains(_server.url(QStringLiteral("/b.html")).toString()));
        QCOMPARE(_client->count(QStringLiteral("created")), 1);
        QVERIFY(_client->count(QStringLiteral("start")) >= 2);
        _browser->setFocus(true);
        QTRY_VERIFY_WITH_TIMEOUT(_client->count(QStringLiteral("focus")) > 0, 10000);
        QVERIFY(_client->allOnUiThread());
        QCOMPARE(_browser->mainFrame().url(), _server.url(QStringLiteral("/b.html")));
    }

    void loadByRequestSendsHeadersToItsOriginOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("landing");
        QTest::addColumn<bool>("landingHasHeaders");
        QTest::addColumn<bool>("slowEngine");
        QTest::newRow("direct") << "/a.html" << QByteArray("/a.html") << true << false;
        QTest::newRow("redirect, same origin")
            << "/same.html" << QByteArray("/landing.html") << true << false;
        QTest::newRow("redirect elsewhere") << "/away.html" << QByteArray("/landing.html") << false << false;
        QTest::newRow("redirect elsewhere, slow engine")
            << "/away.html" << QByteArray("/landing.html") << false << true;
    }

    void loadByRequestSendsHeadersToItsOriginOnly()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, landing);
        QFETCH(bool, landingHasHeaders);
        QFETCH(bool, slowEngine);
        std::optional<EngineStall> stall;
        if (slowEngine) {
            stall.emplace(landing);
        }
        const int before = _server.requests().size();
        const int ends = _client->count(QStringLiteral("end"));
        _browser->loadRequest(_server.url(path),
                              {{QStringLiteral("x-c"), QStringLiteral("4")},
                               {QStringLiteral("User-Agent"), QStringLiteral("tuvo test agent")}});
        QTRY_VERIFY_WITH_TIMEOUT(_client->count(QStringLiteral("end")) > ends, 20000);
        const QList<LoopbackHttpServer::Request> requests = _server.requests().mid(before);
        const auto first =
            std::find_if(requests.cbegin(), requests.cend(),
                         [&](const LoopbackHttpServer::Request& r) { return r.target == path.toUtf8(); });
        QVERIFY(first != requests.cend());
        QCOMPARE(first->header("x-c"), QByteArray("4"));
        QCOMPARE(first->header("User-Agent"), QByteArray("tuvo test agent"));
        const auto last =
            std::find_if(requests.crbegin(), requests.crend(),
                         [&](const LoopbackHttpServer::Request& r) { return r.target == landing; });
        QVERIFY(last != requests.crend());
        QCOMPARE(last->hasHeader("x-c"), landingHasHeaders);
        QCOMPARE(last->header("User-Agent") == "tuvo test agent", landingHasHeaders);
        if (!landingHasHeaders) {
            for (const LoopbackHttpServer::Request& request : requests) {
                QVERIFY2(request.target != landing || !request.hasHeader("x-c"), "headers left the origin");
            }
        }
        QCOMPARE(_browser->mainFrame().url().path(), QString::fromUtf8(landing));
        QVERIFY(!_client->details(QStringLiteral("error")).join(' ').contains(QLatin1String("ERR_BLOCKED")));

        // A plain load afterwards carries none.
        const int plain = _server.requestCount("/b.html");
        QVERIFY(load(QStringLiteral("/b.html")));
        const QList<LoopbackHttpServer::Request> plainRequests = _server.requestsFor("/b.html").mid(plain);
        QCOMPARE(plainRequests.size(), 1);
        QVERIFY(!plainRequests.first().hasHeader("x-c"));
    }

    // The fresh load that replaces a redirect elsewhere reports its own failure.
    void headerLoadRedirectedToADeadOriginReportsTheFailure()
    {
        _server.setRedirect("/away-dead.html", deadUrl(QStringLiteral("/landing.html"), true));
        const int errors = _client->details(QStringLiteral("error")).size();
        _browser->loadRequest(_server.url(QStringLiteral("/away-dead.html")),
                              {{QStringLiteral("x-c"), QStringLiteral("4")}});
        QTRY_VERIFY_WITH_TIMEOUT(_client->details(QStringLiteral("error"))
                                     .mid(errors)
                                     .contains(QStringLiteral("-102 ERR_CONNECTION_REFUSED")),
                                 20000);
        QVERIFY(load(QStringLiteral("/b.html")));
    }

    void loadFromStringIsNotReportedAsALoad()
    {
        const int ends = _client->count(QStringLiteral("end"));
        _browser->loadString(QStringLiteral("<html><body id=\"s\">from a string</body></html>"),
                             _server.url(QStringLiteral("/string")));
        QVERIFY(waitForJs(_browser, QStringLiteral("document.getElementById('s') !== null")));
        QCOMPARE(evalJs(_browser, QStringLiteral("location.origin")).toString(),
                 _server.baseUrl().toString());
        QTest::qWait(300);
        QCOMPARE(_client->count(QStringLiteral("end")), ends);
        QCOMPARE(_server.requestCount("/string"), 0);
    }

    void zoomAndHistory()
    {
        _browser->setZoomLevel(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view()->zoomFactor() - 1.2) < 0.001, 10000);
        QCOMPARE(_browser->zoomLevel(), 1.0);
        _browser->setZoomLevel(0.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view()->zoomFactor() - 1.0) < 0.001, 10000);

        QVERIFY(load(QStringLiteral("/a.html")));
        QVERIFY(load(QStringLiteral("/b.html")));
        _browser->goBack();
        QTRY_COMPARE_WITH_TIMEOUT(_browser->mainFrame().url().path(), QStringLiteral("/a.html"), 10000);
        _browser->goForward();
        QTRY_COMPARE_WITH_TIMEOUT(_browser->mainFrame().url().path(), QStringLiteral("/b.html"), 10000);
    }

    void permissionsAndDialogsAreRefusedWithoutWaiting()
    {
        QVERIFY(load(QStringLiteral("/a.html")));
        evalJs(_browser,
               QStringLiteral("window.geo = null; navigator.geolocation.getCurrentPosition(function () { geo "
                              "= 'granted'; },"
                              " function (e) { geo = e.code; }); "
                              "window.notes = null; Notification.requestPermission().then(function (p) { "
                              "notes = p; }); true"));
        QVERIFY(waitForJs(_browser, QStringLiteral("geo !== null && notes !== null")));
        QCOMPARE(evalJs(_browser, QStringLiteral("geo")).toInt(), 1); // PERMISSION_DENIED
        QCOMPARE(evalJs(_browser, QStringLiteral("notes")).toString(), QStringLiteral("denied"));
        const QVariantList answers =
            evalJs(_browser, QStringLiteral("alert('a'); [confirm('c'), prompt('p', 'd')]")).toList();
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).toBool(), false);
        QVERIFY(answers.at(1).isNull());
    }

    void popupOpensAWindowOfItsOwn()
    {
        QVERIFY(load(QStringLiteral("/opener.html")));
        evalJs(_browser, QStringLiteral("window.open('/b.html?popup', 'w', 'width=300,height=200'), true"));
        QTRY_COMPARE_WITH_TIMEOUT(_client->popups().size(), 1, 20000);
        const BrowserRef popup = _client->popups().first();
        QVERIFY(popup->isPopup());
        QVERIFY(popup->identifier() != _browser->identifier());
        QTRY_COMPARE_WITH_TIMEOUT(popup->mainFrame().url().query(), QStringLiteral("popup"), 20000);
        QVERIFY(popup->widget() && popup->widget()->isWindow() && popup->widget()->isVisible());
        QCOMPARE(_client->details(QStringLiteral("popup")).last(),
                 QStringLiteral("5 ") + _server.url(QStringLiteral("/b.html?popup")).toString());

        // Closing it ends it; the window goes with it.
        popup->closeBrowser(true);
        QTRY_COMPARE_WITH_TIMEOUT(_client->count(QStringLiteral("closed")), 1, 10000);
        QVERIFY(popup->isClosed());
        QTRY_VERIFY_WITH_TIMEOUT(!popup->widget(), 10000);
    }

    void contextMenuShowsWhatTheClientLeaves()
    {
        QVERIFY(load(QStringLiteral("/a.html")));
        QTest::mouseClick(view()->focusProxy(), Qt::RightButton, {}, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(_client->count(QStringLiteral("menu")) == 1, 10000);
        QVERIFY(_client->details(QStringLiteral("menu")).first().toInt() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 10000);
        QApplication::activePopupWidget()->close();
    }

    // Requests are picked by path: the favicon request of the page before may reach the server
    // between a load and the next.
    void cookiesCanBeDeleted()
    {
        QVERIFY(load(QStringLiteral("/a.html")));
        QWebEngineCookieStore* store = BrowserProcess::profile()->cookieStore();
        QSignalSpy added(store, &QWebEngineCookieStore::cookieAdded);
        evalJs(_browser, QStringLiteral("document.cookie = 'k=v; path=/'; true"));
        // The page hands the cookie to the store on its own way: the next load reads the store.
        QTRY_VERIFY_WITH_TIMEOUT(!added.isEmpty(), 10000);
        QCOMPARE(added.first().first().value<QNetworkCookie>().name(), QByteArray("k"));
        const int before = _server.requestCount("/b.html");
        QVERIFY(load(QStringLiteral("/b.html")));
        const QList<LoopbackHttpServer::Request> withCookie = _server.requestsFor("/b.html").mid(before);
        QCOMPARE(withCookie.size(), 1);
        QCOMPARE(withCookie.first().header("Cookie"), QByteArray("k=v"));

        QSignalSpy removed(store, &QWebEngineCookieStore::cookieRemoved);
        BrowserProcess::deleteAllCookies();
        QVERIFY(removed.wait(10000));
        const int after = _server.requestCount("/a.html");
        QVERIFY(load(QStringLiteral("/a.html")));
        const QList<LoopbackHttpServer::Request> withoutCookie = _server.requestsFor("/a.html").mid(after);
        QCOMPARE(withoutCookie.size(), 1);
        QVERIFY(!withoutCookie.first().hasHeader("Cookie"));
    }

    // The "use-views" window: a top-level window around a browser view, focus in the browser; a close
    // asks the browser to close first and the window goes with it.
    void viewsWindow()
    {
        const QSharedPointer<BrowserView> view =
            BrowserView::createBrowserView(_client, _server.url(QStringLiteral("/b.html")));
        const QSharedPointer<BrowserWindow> window =
            BrowserWindow::createTopLevelWindow(QSharedPointer<SimpleWindowDelegate>::create(view));
        QTRY_VERIFY_WITH_TIMEOUT(
            view->browser() && view->browser()->widget() && view->browser()->widget()->isVisible(), 20000);
        const BrowserRef browser = view->browser();
        QWidget* host = browser->widget()->window();
        QVERIFY(host != browser->widget());
        QVERIFY(host->isVisible());
        QCOMPARE(BrowserView::getForBrowser(browser), view);
        QTRY_COMPARE_WITH_TIMEOUT(view->window(), window, 10000);
        const auto focusedThere = [&] {
            for (const RecordingClient::Event& event : _client->events()) {
                if (event.what == QLatin1String("focus") && event.browserId == browser->identifier()) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(focusedThere(), 20000);

        const int closed = _client->count(QStringLiteral("closed"));
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window->isClosed(), 20000);
        QCOMPARE(_client->count(QStringLiteral("closed")), closed + 1);
        QVERIFY(browser->isClosed());
        QVERIFY(view->browser().isNull());
    }

    void closingEndsTheBrowser()
    {
        const int closed = _client->count(QStringLiteral("closed"));
        QVERIFY(!_browser->tryCloseBrowser());
        QTRY_COMPARE_WITH_TIMEOUT(_client->count(QStringLiteral("closed")), closed + 1, 10000);
        QVERIFY(_browser->tryCloseBrowser());
        QTRY_VERIFY_WITH_TIMEOUT(!_browser->widget(), 10000);
        QVERIFY(_client->allOnUiThread());
    }

    void cleanupTestCase() { _browser.clear(); }
};

TUVO_BROWSER_TEST_MAIN(TestBrowserLayer)
#include "tst_BrowserLayer.moc"
