// The web view on a loopback web site: its page table, loads with the service headers (only to the
// web site), the bound on reloads after failures, zoom, navigation, cookies and its size.
#include "WebViewTestSupport.h"
#include "core/Clock.h"
#include "net/HttpMgr.h"
#include "net/userInfoMgr.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QUrlQuery>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cmath>
#include <optional>

using namespace browsertest;
using namespace webviewtest;

namespace {
const QByteArray kPlainPage = "<!doctype html><title>page</title>page";

const QList<QByteArray> kServiceHeaderNames = {"x-sn", "x-uuid", "x-ssotoken", "x-c", "x-v", "x-vs"};

QList<bool> flags(const QSignalSpy& spy)
{
    QList<bool> out;
    for (const QList<QVariant>& call : spy) {
        out.append(call.value(0).toBool());
    }
    return out;
}
} // namespace

class TestTuvoWebView : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;
    TuvoWebView* _view = nullptr;
    QSharedPointer<Browser> _browser;

    void restoreWebBase() { AppConfig::setValue(AppConfig::WebBase, _server.baseUrl().toString()); }

    void checkNoServiceHeaders(const LoopbackHttpServer::Request& request)
    {
        for (const QByteArray& name : kServiceHeaderNames) {
            QVERIFY2(!request.hasHeader(name), name.constData());
        }
        for (const auto& header : HttpMgr::fixedHeaders()) {
            if (header.first == "User-Agent") {
                QVERIFY(request.header("User-Agent") != header.second);
            }
        }
    }

    // A header load of path as the view reports it and the server sees it: the plain load, then the
    // same address with each fixed header once, and only the end of that second load reports the
    // page as loaded.
    void checkHeaderLoad(const QSignalSpy& finished, const QByteArray& path, bool withToken)
    {
        QTRY_VERIFY_WITH_TIMEOUT(flags(finished).contains(true), 30000);
        QTest::qWait(300);
        QCOMPARE(flags(finished), (QList<bool>{false, true}));
        const QList<LoopbackHttpServer::Request> requests = _server.requestsFor(path);
        QCOMPARE(requests.size(), 2);
        checkNoServiceHeaders(requests.at(0));
        for (const auto& header : HttpMgr::fixedHeaders()) {
            QCOMPARE(requests.at(1).header(header.first), header.second);
            int seen = 0;
            for (const auto& sent : requests.at(1).headers) {
                seen += sent.first.compare(header.first, Qt::CaseInsensitive) == 0 ? 1 : 0;
            }
            QCOMPARE(seen, 1);
        }
        QCOMPARE(requests.at(1).hasHeader("x-ssotoken"), withToken);
    }

    // On fake time: each reload after a failure waits for its pause, which is let run once the
    // failure's error page is there (what the pause waits for); after the last one none is held.
    void runReloadPauses(const QSignalSpy& finished, int expected)
    {
        const QString freshErrorPage =
            QStringLiteral("(function () { if (window.tuvoSeen || !document.body ||"
                           " document.body.innerText.indexOf('Failed to load URL') !== 0) return false;"
                           " window.tuvoSeen = true; return true; })()");
        for (int failures = 1; failures <= expected; ++failures) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), failures, 30000);
            QVERIFY(waitForJs(_browser, freshErrorPage));
            if (failures == expected) {
                break;
            }
            QCOMPARE(Clock::pendingPauses(), 1);
            Clock::advance(TuvoWebView::kReloadPauseMs - 1);
            QCOMPARE(Clock::pendingPauses(), 1);
            Clock::advance(1);
            QCOMPARE(Clock::pendingPauses(), 0);
        }
        // The bound is reached: no reload is held back any more.
        QCOMPARE(Clock::pendingPauses(), 0);
    }

private slots:
    void initTestCase()
    {
        captureLog();
        QVERIFY(_server.listen());
        _server.setPage("/", "<!doctype html><title>home</title>home");
        _server.setPage("/pc/", kPlainPage);
        for (const char* path : {"/a.html", "/b.html", "/zoom.html", "/plain.html", "/hdr-before.html",
                                 "/hdr-after.html", "/hdr-held.html", "/cookie1.html", "/cookie2.html"}) {
            _server.setPage(path, kPlainPage);
        }
        _server.setPage("/landing.html", kPlainPage);
        _server.setRedirect("/hdr-redirect", _server.url(QStringLiteral("/landing.html"), true));
        restoreWebBase();

        // Made before the client may exist: the view waits for it.
        _view = new TuvoWebView;
        _view->resize(800, 600);
        _view->show();
        _browser = waitForMainBrowser(_view);
        QVERIFY(_browser);
        QVERIFY(waitForJs(_browser, QStringLiteral("document.title === 'home'")));
    }

    void cleanupTestCase() { delete _view; }

    void init() { restoreWebBase(); }
    void cleanup() { Clock::setFake(false); }

    // Runs first: no page has been loaded through a view yet.
    void zoomIsSetOnceByTheFirstLoad()
    {
        QCOMPARE(_browser->zoomLevel(), 0.0);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/zoom.html")));
        QCOMPARE(_browser->zoomLevel(), -1.2);
        auto* engineView = qobject_cast<QWebEngineView*>(_browser->widget());
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(engineView->zoomFactor() - std::pow(1.2, -1.2)) < 0.001, 10000);
        _browser->setZoomLevel(0.0);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/plain.html")));
        QCOMPARE(_browser->zoomLevel(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(engineView->zoomFactor() - 1.0) < 0.001, 10000);
    }

    void pageTable_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("path"); // empty: nothing is loaded
        for (int page = 0; page <= 13; ++page) {
            QTest::newRow(qPrintable(QString::number(page))) << page << TuvoWebView::pagePath(page);
        }
    }

    void pageTable()
    {
        QFETCH(int, page);
        QFETCH(QString, path);
        static const QStringList paths = {"/pc/#!/",
                                          "/pc/#!/channel",
                                          "/pc/#!/mv",
                                          "",
                                          "/pc/#!/bell",
                                          "/pc/#!/bell/buyed",
                                          "/pc/#!/bell/mine",
                                          "/pc/#!/sound/upload",
                                          "",
                                          "/pc/#!/pay/membership",
                                          "/pc/#!/pay/coins",
                                          "/pc/#!/user/edit",
                                          "",
                                          ""};
        QCOMPARE(path, paths.at(page));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        const QString before = href(_browser);
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        takeLog();
        _view->updateWebPage(static_cast<WEB_PAGE_TYPE>(page), false);
        bool logged = false;
        for (const LogLine& line : takeLog()) {
            logged = logged || line.text == QStringLiteral("TuvoWebView updateWebPage _webPage:%1").arg(page);
        }
        QVERIFY(logged);
        if (path.isEmpty()) {
            QTest::qWait(700);
            QCOMPARE(finished.count(), 0);
            QCOMPARE(href(_browser), before);
        } else {
            QVERIFY(waitForJs(
                _browser,
                QStringLiteral("location.href === %1").arg(jsLiteral(_server.baseUrl().toString() + path))));
        }
    }

    void emptyPathChangesNothing()
    {
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        _view->loadWebPage(QString(), true);
        // The remembered address and the header flag stay: a page load ends plainly.
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        const int before = _server.requestCount("/b.html");
        evalJs(_browser, QStringLiteral("location.href = '/b.html'"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(waitForJs(_browser, QStringLiteral("location.pathname === '/b.html'")));
        QTest::qWait(300);
        QCOMPARE(_server.requestCount("/b.html"), before + 1);
        _view->loadRememberedUrl();
        QVERIFY(waitForJs(_browser, QStringLiteral("location.pathname === '/a.html'")));
    }

    void addressesArePercentEncoded_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hash");
        QTest::newRow("search &, # and blank") << "search"
                                               << "a&b #c=d"
                                               << "#!/search?type=1&keyword=a%26b%20%23c%3Dd";
        QTest::newRow("search unreserved") << "search"
                                           << "A-z_0.9~"
                                           << "#!/search?type=1&keyword=A-z_0.9~";
        QTest::newRow("search UTF-8")
            << "search" << QString::fromUtf8("铃声") << "#!/search?type=1&keyword=%E9%93%83%E5%A3%B0";
        QTest::newRow("sound id") << "sound"
                                  << "12/3?x"
                                  << "#!/sound/info/12%2F3%3Fx";
        QTest::newRow("mv id") << "mv"
                               << "7"
                               << "#!/mv/info/7";
    }

    void addressesArePercentEncoded()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QString, hash);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        if (operation == QLatin1String("search")) {
            _view->searchMusic(text);
        } else if (operation == QLatin1String("sound")) {
            _view->showSoundInfo(text);
        } else {
            _view->showMvInfo(text);
        }
        QVERIFY(waitForJs(_browser, QStringLiteral("location.pathname === '/pc/'")));
        QCOMPARE(evalJs(_browser, QStringLiteral("location.hash")).toString(), hash);
        if (operation == QLatin1String("search")) {
            // "type" and "keyword" stay the only parameters, and the keyword comes back whole.
            const QUrlQuery query(hash.mid(hash.indexOf(QLatin1Char('?')) + 1));
            QCOMPARE(query.queryItems().size(), 2);
            QCOMPARE(query.queryItemValue(QStringLiteral("type")), QStringLiteral("1"));
            QCOMPARE(query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded), text);
        }
    }

    void headerLoadSendsTheFixedHeaders_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("count");
        QTest::newRow("before login") << QString() << QByteArray("/hdr-before.html") << 6;
        QTest::newRow("after login") << QStringLiteral("tok-123.abc") << QByteArray("/hdr-after.html") << 7;
    }

    void headerLoadSendsTheFixedHeaders()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, path);
        QFETCH(int, count);
        LazySingleton<userInfoMgr>::instance()->setToken(token);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        _view->loadWebPage(QString::fromLatin1(path), true);
        checkHeaderLoad(finished, path, !token.isEmpty());
        QCOMPARE(HttpMgr::fixedHeaders().size(), count);
        LazySingleton<userInfoMgr>::instance()->setToken(QString());
    }

    // The end of the page before may still be on its way to the view when the next page is asked
    // for (here the UI thread is held until then): it is not the new page's end, so the headers
    // still follow the page's own plain load.
    void anEndOnItsWayBelongsToThePageBefore()
    {
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QWebEnginePage* page = qobject_cast<QWebEngineView*>(_browser->widget())->page();
        QSignalSpy engineEnds(page, &QWebEnginePage::loadFinished);
        const auto held = std::make_shared<QSemaphore>();
        auto release = qScopeGuard([held] { held->release(); });
        BrowserUiThread::post([held] { held->tryAcquire(1, 30000); });
        _view->loadWebPage(QStringLiteral("/b.html"), false);
        QTRY_VERIFY_WITH_TIMEOUT(!engineEnds.isEmpty(), 30000);
        QCOMPARE(engineEnds.first().first().toBool(), true);

        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        // Connected after the view: the first end the client reports reaches the view before this.
        int viewReportsAtFirstEnd = -1;
        QObject receiver;
        connect(SimpleHandler::instance(), &SimpleHandler::loadFinish, &receiver, [&] {
            if (viewReportsAtFirstEnd < 0) {
                viewReportsAtFirstEnd = finished.count();
            }
        });
        _view->loadWebPage(QStringLiteral("/hdr-held.html"), true);
        release.dismiss();
        held->release();
        QTRY_VERIFY_WITH_TIMEOUT(viewReportsAtFirstEnd >= 0, 30000);
        QCOMPARE(viewReportsAtFirstEnd, 0);
        checkHeaderLoad(finished, "/hdr-held.html", false);
    }

    void noHeadersAfterRedirectElsewhere_data()
    {
        QTest::addColumn<bool>("slowEngine");
        QTest::newRow("prompt engine") << false;
        QTest::newRow("slow engine") << true;
    }

    void noHeadersAfterRedirectElsewhere()
    {
        QFETCH(bool, slowEngine);
        std::optional<EngineStall> stall;
        if (slowEngine) {
            stall.emplace("/landing.html");
        }
        LazySingleton<userInfoMgr>::instance()->setToken(QStringLiteral("tok-456"));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        const int before = _server.requests().size();
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        _view->loadWebPage(QStringLiteral("/hdr-redirect"), true);
        QTRY_VERIFY_WITH_TIMEOUT(flags(finished).contains(true), 30000);
        QVERIFY(waitForJs(
            _browser, QStringLiteral("location.host === '127.0.0.2:%1'").arg(_server.baseUrl(true).port())));
        QTest::qWait(300);
        QList<LoopbackHttpServer::Request> redirects;
        int landed = 0;
        for (const LoopbackHttpServer::Request& request : _server.requests().mid(before)) {
            if (request.target == "/hdr-redirect") {
                redirects.append(request);
            } else if (request.target == "/landing.html") {
                checkNoServiceHeaders(request);
                ++landed;
            }
        }
        QCOMPARE(redirects.size(), 2);
        QCOMPARE(redirects.at(1).header("x-ssotoken"), QByteArray("tok-456"));
        QCOMPARE(landed, 2);
        LazySingleton<userInfoMgr>::instance()->setToken(QString());
    }

    void failedLoadsAreReloadedWithinTheBound_data()
    {
        QTest::addColumn<bool>("withHeaders");
        QTest::newRow("plain") << false;
        QTest::newRow("with headers") << true;
    }

    void failedLoadsAreReloadedWithinTheBound()
    {
        QFETCH(bool, withHeaders);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        AppConfig::setValue(AppConfig::WebBase, deadUrl(QString()).toString());
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        Clock::setFake(true);
        _view->loadWebPage(QStringLiteral("/gone.html"), withHeaders);
        const int expected = 1 + TuvoWebView::kMaxFailedReloads;
        runReloadPauses(finished, expected);
        Clock::setFake(false);
        QVERIFY(!QTest::currentTestFailed());
        // Nothing else is under way: no further report comes.
        QTest::qWait(500);
        QCOMPARE(finished.count(), expected);
        QVERIFY(!flags(finished).contains(true));
    }

    // Each retry of a header load that is sent elsewhere fails on its own and counts.
    void headerLoadRedirectedToADeadOriginStopsWithinTheBound()
    {
        _server.setRedirect("/hdr-dead", deadUrl(QStringLiteral("/landing.html"), true));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QSignalSpy finished(_view, &TuvoWebView::loadFinish);
        Clock::setFake(true);
        _view->loadWebPage(QStringLiteral("/hdr-dead"), true);
        const int expected = 1 + TuvoWebView::kMaxFailedReloads;
        runReloadPauses(finished, expected);
        Clock::setFake(false);
        QVERIFY(!QTest::currentTestFailed());
        QTest::qWait(500);
        QCOMPARE(finished.count(), expected);
        QVERIFY(!flags(finished).contains(true));
        QCOMPARE(_server.requestCount("/hdr-dead"), expected);
    }

    void backAndForward()
    {
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/b.html")));
        _view->gotoBack();
        QVERIFY(waitForJs(_browser, QStringLiteral("location.pathname === '/a.html'")));
        _view->gotoForward();
        QVERIFY(waitForJs(_browser, QStringLiteral("location.pathname === '/b.html'")));
        _view->gotoForward(); // nothing ahead
        QTest::qWait(300);
        QCOMPARE(evalJs(_browser, QStringLiteral("location.pathname")).toString(), QStringLiteral("/b.html"));
    }

    void logOutDeletesTheBrowserCookies()
    {
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QSignalSpy added(BrowserProcess::profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded);
        evalJs(_browser, QStringLiteral("document.cookie = 'k=v; path=/'"));
        // The page hands the cookie to the store on its own way: the next load reads the store.
        QTRY_VERIFY_WITH_TIMEOUT(!added.isEmpty(), 10000);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/cookie1.html")));
        QCOMPARE(_server.requestsFor("/cookie1.html").last().header("Cookie"), QByteArray("k=v"));
        _view->slot_clearCefCookie();
        QTRY_VERIFY_WITH_TIMEOUT(evalJs(_browser, QStringLiteral("document.cookie")).toString().isEmpty(),
                                 10000);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/cookie2.html")));
        QVERIFY(!_server.requestsFor("/cookie2.html").last().hasHeader("Cookie"));
    }

    void browserFollowsTheViewsSizeAndParent()
    {
        QWidget* widget = _browser->widget();
        QCOMPARE(widget->geometry(), QRect(QPoint(0, 0), _view->size()));
        _view->resize(640, 480);
        QCOMPARE(widget->geometry(), QRect(0, 0, 640, 480));
        // Another window borrows the view; the browser goes along and keeps its page.
        QWidget other;
        other.resize(900, 700);
        other.show();
        _view->setParent(&other);
        _view->setGeometry(10, 20, 500, 300);
        _view->show();
        QCOMPARE(widget->parentWidget(), _view);
        QCOMPARE(widget->geometry(), QRect(0, 0, 500, 300));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/b.html")));
        _view->setParent(nullptr);
        _view->resize(800, 600);
        _view->show();
        QCOMPARE(widget->geometry(), QRect(0, 0, 800, 600));
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/a.html")));
        QCOMPARE(SimpleHandler::instance()->mainBrowser(), _browser);
    }
};

TUVO_BROWSER_TEST_MAIN(TestTuvoWebView)
#include "tst_TuvoWebView.moc"
