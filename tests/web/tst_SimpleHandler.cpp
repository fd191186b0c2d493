// The browser client in a real browser: new windows become navigations of the opener, failed
// loads show the escaped error page, the context menu stays empty, close-all closes pop-ups first.
#include "BrowserTestSupport.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "core/AppConfig.h"

#include <QMenu>
#include <QTcpServer>

using namespace browsertest;

namespace {
// Both links target _blank: one points at the target page tagged via=link, and the other is a
// javascript: URL that would set the title to 'ran' if it ran.
const QByteArray kOpenerPage = R"HTML(<!doctype html>
<html><head><title>opener</title></head><body>
<a id="blank" target="_blank" href="/target.html?via=link">link</a>
<a id="script" target="_blank" href="javascript:document.title='ran'">script link</a>
</body></html>)HTML";

// Counts visible top-level QWebEngineView widgets; tests compare the count before and after to
// show that no new window appeared.
int visibleBrowserWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() && qobject_cast<QWebEngineView*>(widget) ? 1 : 0;
    }
    return count;
}

// Listening on port 0 gets a free port from the system; closing the server again leaves nothing
// listening there, so a load of this URL fails with connection refused. The path is appended
// unencoded.
QUrl closedPortUrl(const QString& path)
{
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}
} // namespace

class TestSimpleHandler : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;
    QSharedPointer<Browser> _main;

    // Can be null until the handler exists, which is why initTestCase waits for it.
    SimpleHandler* client() { return SimpleHandler::instance(); }

    // The spy is created before the load starts, so a quick loadFinish is not missed; the first
    // argument of the first emission is the success flag.
    bool load(const QUrl& url)
    {
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        _main->loadUrl(url);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    // Leaves out /favicon.ico, so the count reflects only page requests.
    int pageRequests()
    {
        int count = 0;
        for (const LoopbackHttpServer::Request& request : _server.requests()) {
            count += request.target != "/favicon.ico" ? 1 : 0;
        }
        return count;
    }

    QString pageUrl() { return evalJs(_main, QStringLiteral("location.href")).toString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.listen());
        _server.setPage("/opener.html", kOpenerPage);
        _server.setPage("/target.html", "<html><head><title>target</title></head><body>target</body></html>");
        // Served with status 404 but with a body.
        _server.setPage("/missing.html", "<html><body><p id=\"gone\">no such page</p></body></html>", 404);
        _server.setPage("/ok.html", "<html><body>ok</body></html>");
        _server.setPage("/titled.html", "<html><head><title>see 127.0.0.1:9/x?key=K1</title></head></html>");
        _server.setHanging("/hang.html");
        // Points WebBase at the loopback server before the first browser opens.
        AppConfig::setValue(AppConfig::WebBase, _server.baseUrl().toString());
        QTRY_VERIFY_WITH_TIMEOUT(client() != nullptr, 10000);
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        _main = openBrowser(_server.url(QStringLiteral("/opener.html")));
        QVERIFY(loaded.wait(30000));
        // The first browser opened has to become the main browser.
        QTRY_VERIFY_WITH_TIMEOUT(client()->mainBrowser() == _main, 10000);
    }

    void newWindowsLoadInTheOpener_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("via");
        // Each row opens the target in a different way and tags its request with via, so both the
        // URL and the server's count show which open arrived.
        QTest::newRow("window.open") << "window.open('/target.html?via=open')"
                                     << "open";
        QTest::newRow("window.open with features")
            << "window.open('/target.html?via=popup', 'w', 'width=300,height=200')"
            << "popup";
        QTest::newRow("named window") << "window.open('/target.html?via=named', 'other')"
                                      << "named";
        QTest::newRow("target=_blank link") << "document.getElementById('blank').click()"
                                            << "link";
    }

    void newWindowsLoadInTheOpener()
    {
        QFETCH(QString, script);
        QFETCH(QString, via);
        QVERIFY(load(_server.url(QStringLiteral("/opener.html"))));
        const int windows = visibleBrowserWindows();
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        // The trailing ', true' makes the evaluated value a plain bool instead of whatever
        // window.open returns.
        evalJs(_main, script + QStringLiteral(", true"));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(QUrl(pageUrl()).query(), QStringLiteral("via=") + via);
        QCOMPARE(_server.requestCount("/target.html?via=" + via.toUtf8()), 1);
        QCOMPARE(client()->popupCount(), 0);
        QCOMPARE(visibleBrowserWindows(), windows);
    }

    void otherTargetsDoNothing_data()
    {
        QTest::addColumn<QString>("script");
        // None of these javascript:, data: or file: targets may load anything, in the opener or in
        // a new window.
        QTest::newRow("javascript: window") << "window.open(\"javascript:opener.document.title='ran'\")";
        QTest::newRow("javascript: link") << "document.getElementById('script').click()";
        QTest::newRow("data: window") << "window.open('data:text/html,<title>ran</title>')";
        QTest::newRow("file: window") << "window.open('file:///etc/hostname')";
    }

    void otherTargetsDoNothing()
    {
        QFETCH(QString, script);
        QVERIFY(load(_server.url(QStringLiteral("/opener.html"))));
        const int windows = visibleBrowserWindows();
        const int requests = pageRequests();
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        evalJs(_main, script + QStringLiteral(", true"));
        // Nothing is to happen, so nothing can be waited for.
        QTest::qWait(1000);
        // No new page request, no load end, still the opener, its title not 'ran', and no new
        // window or pop-up.
        QCOMPARE(pageRequests(), requests);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(QUrl(pageUrl()).path(), QStringLiteral("/opener.html"));
        QCOMPARE(evalJs(_main, QStringLiteral("document.title")).toString(), QStringLiteral("opener"));
        QCOMPARE(client()->popupCount(), 0);
        QCOMPARE(visibleBrowserWindows(), windows);
    }

    // A page's title is outside text, and without a title of its own the page's address is its
    // title: logged without port or query, as every address.
    void titleIsLoggedAsOutsideText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no title: its address") << "/ok.html?page=1&token=T1#f"
                                               << "127.0.0.1/ok.html";
        QTest::newRow("an address in the title") << "/titled.html"
                                                 << "see 127.0.0.1/x";
    }

    void titleIsLoggedAsOutsideText()
    {
        QFETCH(QString, path);
        QFETCH(QString, logged);
        const LogCapture log;
        QVERIFY(load(_server.url(path)));
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count(logged) > 0, 20000);
        // The server's port in ':N' form, which must appear nowhere in the log.
        const QString port = QStringLiteral(":%1").arg(_server.baseUrl().port());
        for (const char* detail : {"T1", "K1", "page=1", "#f"}) {
            QCOMPARE(LogCapture::count(QString::fromLatin1(detail)), 0);
        }
        QCOMPARE(LogCapture::count(port), 0);
    }

    void loadErrorShowsEscapedErrorPage()
    {
        // The query holds markup, so that the error page has to escape it.
        const QUrl failed = closedPortUrl(QStringLiteral("/x?a=1&b=<i>it</i>"));
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        _main->loadUrl(failed);
        QVERIFY(loaded.wait(20000));
        // The failed load reports false.
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(waitForJs(
            _main,
            QStringLiteral("document.body && document.body.innerText.indexOf('Failed to load URL') === 0")));
        const QString text = evalJs(_main, QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral(" with error ERR_CONNECTION_REFUSED (-102).")),
                 qPrintable(text));
        // Only the part of the URL before the markup is checked as text.
        QVERIFY2(text.contains(QStringLiteral("/x?a=1&b=")), qPrintable(text));
        // The markup must not have become an element.
        QVERIFY(evalJs(_main, QStringLiteral("document.querySelector('h2 i') === null")).toBool());
        QCOMPARE(evalJs(_main, QStringLiteral("document.body.getAttribute('bgcolor')")).toString(),
                 QStringLiteral("white"));
        // One failed load end, and the error page itself reports nothing.
        QTest::qWait(500);
        QCOMPARE(loaded.size(), 1);
    }

    // A 404 that has a body still counts as a successful load, and exactly once.
    void httpErrorWithBodyCountsAsLoaded()
    {
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        _main->loadUrl(_server.url(QStringLiteral("/missing.html")));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY(evalJs(_main, QStringLiteral("document.getElementById('gone') !== null")).toBool());
        QTest::qWait(300);
        QCOMPARE(loaded.size(), 1);
    }

    void replacedLoadReportsNothing()
    {
        QSignalSpy received(&_server, &LoopbackHttpServer::requestReceived);
        QSignalSpy loaded(client(), &SimpleHandler::loadFinish);
        // The hanging request must reach the server before it is replaced, so that a real pending
        // load is cut off; only the replacing load may report, and it reports success.
        _main->loadUrl(_server.url(QStringLiteral("/hang.html")));
        QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount("/hang.html") > 0, 20000);
        _main->loadUrl(_server.url(QStringLiteral("/ok.html")));
        QVERIFY(loaded.wait(20000));
        QTest::qWait(500);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(QUrl(pageUrl()).path(), QStringLiteral("/ok.html"));
    }

    void rightClickShowsNoMenu()
    {
        QVERIFY(load(_server.url(QStringLiteral("/opener.html"))));
        auto* view = qobject_cast<QWebEngineView*>(_main->widget());
        QVERIFY(view && view->focusProxy());
        // Right-clicks the focus proxy, which takes the view's input, and then waits long enough
        // for any menu to appear.
        QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, QPoint(200, 200));
        QTest::qWait(800);
        QVERIFY(!QApplication::activePopupWidget());
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(!(qobject_cast<QMenu*>(widget) && widget->isVisible()));
        }
    }

    // Last: it closes every browser.
    void closeAllClosesPopupsFirst()
    {
        const int mainId = _main->identifier();
        // The second argument true opens each as a pop-up, as the pop-up count of 2 then shows,
        // for 3 open browsers in all.
        const QSharedPointer<Browser> first = openBrowser(_server.url(QStringLiteral("/ok.html")), true);
        const QSharedPointer<Browser> second = openBrowser(_server.url(QStringLiteral("/ok.html")), true);
        QTRY_COMPARE_WITH_TIMEOUT(client()->popupCount(), 2, 10000);
        QCOMPARE(SimpleHandler::openBrowserCount(), 3);

        // The first close-all closes only the pop-ups; the main browser stays open.
        client()->CloseAllBrowsers(true);
        QTRY_COMPARE_WITH_TIMEOUT(SimpleHandler::openBrowserCount(), 1, 10000);
        QCOMPARE(client()->popupCount(), 0);
        QVERIFY(first->isClosed() && second->isClosed());
        QCOMPARE(client()->mainBrowser(), _main);
        QVERIFY(!_main->isClosed());

        // The second one closes the main browser; mainBrowser() becomes null while its identifier
        // is kept.
        client()->CloseAllBrowsers(true);
        QTRY_COMPARE_WITH_TIMEOUT(SimpleHandler::openBrowserCount(), 0, 10000);
        QVERIFY(client()->mainBrowser().isNull());
        QCOMPARE(client()->mainBrowserIdentifier(), mainId);
        QTRY_VERIFY_WITH_TIMEOUT(!_main->widget(), 10000);

        // Nothing left: one more request does nothing.
        client()->CloseAllBrowsers(true);
        QTest::qWait(100);
        QCOMPARE(SimpleHandler::openBrowserCount(), 0);

        // The next browser becomes the main browser.
        const QSharedPointer<Browser> next = openBrowser(_server.url(QStringLiteral("/ok.html")));
        QTRY_COMPARE_WITH_TIMEOUT(client()->mainBrowser(), next, 10000);
        QCOMPARE(client()->mainBrowserIdentifier(), next->identifier());
        _main = next;
    }

    // Only drops the pointer; closeAllClosesPopupsFirst has already done the closing.
    void cleanupTestCase() { _main.clear(); }
};

TUVO_BROWSER_TEST_MAIN(TestSimpleHandler)
#include "tst_SimpleHandler.moc"
