// The login window and the browser of the view it is lent: the browser is made only once the window
// has painted (its first paint is not held up by it), and a page asked for before the browser came
// still shows on the window's web face.
#include "BrowserTestSupport.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "core/AppConfig.h"
#include "ui/TuvoLoginWidget.h"
#include "web/TuvoWebView.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

using namespace browsertest;

namespace {
// Notes whether the window was on the screen when the view got its first child widget (the
// browser's).
class BrowserArrival : public QObject
{
public:
    BrowserArrival(QWidget* view, QWidget* window) : _window(window) { view->installEventFilter(this); }

    bool arrived = false;
    bool windowWasExposed = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && !arrived &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            arrived = true;
            windowWasExposed = _window && _window->windowHandle() && _window->windowHandle()->isExposed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> _window;
};

int childWidgets(QWidget* widget)
{
    return widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
}
} // namespace

class TestLoginWindowBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LocalServiceDemo::install(&_service);
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
        // The client is there: only the login window can keep the view from making its browser.
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance(), 30000);
    }

    void browserComesAfterTheFirstPaint()
    {
        // As the main window lends its view: made in a hidden window, then moved into the dialog.
        QWidget home;
        auto* view = new TuvoWebView(&home);
        view->hide();
        QPointer<TuvoLoginWidget> login = new TuvoLoginWidget;
        login->setAttribute(Qt::WA_DeleteOnClose);
        login->setWebView(view);
        BrowserArrival arrival(view, login);
        QCOMPARE(childWidgets(view), 0);
        QCoreApplication::processEvents();
        QCOMPARE(childWidgets(view), 0);

        // Asked for before the browser exists, the register page is still what the web face shows.
        auto* tabs = login->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        login->findChild<QPushButton*>(QStringLiteral("pushButtonRegister"))->click();
        QCOMPARE(tabs->currentIndex(), 0);

        login->show();
        QTRY_VERIFY_WITH_TIMEOUT(arrival.arrived, 30000);
        QVERIFY(arrival.windowWasExposed);
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance()->mainBrowser(), 30000);
        const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
        QCOMPARE(browser->widget()->parentWidget(), view);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 1, 30000);
        QVERIFY(waitForJs(browser, QStringLiteral("location.pathname === '/user/pc-reg'")));

        login->close();
        QTRY_VERIFY(login.isNull());
        QCOMPARE(view->parentWidget(), &home);
        closeEveryBrowser();
    }

private:
    LocalService _service;
};

TUVO_BROWSER_TEST_MAIN(TestLoginWindowBrowser)
#include "tst_LoginWindowBrowser.moc"
