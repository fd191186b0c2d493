// The main window's search pop-up and user menu through the real hub, windows and browser against
// the local service's demo site: typing in the title bar's box, choosing a hit, a page entry of
// the menu and a double-clicked log-out.
#include "BrowserTestSupport.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "core/AppConfig.h"
#include "shell/ClickedLabel.h"
#include "ui/MusicListWidget.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/UserWidget.h"
#include "ui/windgetLabel.h"
#include "web/TuvoWebView.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

using namespace browsertest;

namespace {
WidgetManager* hub()
{
    return LazySingleton<WidgetManager>::instance();
}

QSharedPointer<Browser> browser()
{
    return SimpleHandler::instance()->mainBrowser();
}

// The hit whose text ends with name.
QWidget* hitNamed(TuvoSearchWidget* popup, const QString& name)
{
    QListWidget* list = popup->resultList();
    for (int i = 0; i < list->count(); ++i) {
        auto* hit = qobject_cast<windgetLabel*>(list->itemWidget(list->item(i)));
        if (hit != nullptr && hit->text().trimmed() == name) {
            return hit;
        }
    }
    return nullptr;
}
} // namespace

class TestMainWidgetPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typingOpensTheSearchPopup();
    void popupsStayWithinTheScreen();
    void popupsGoWithTheirWindow();
    void userMenuPagesAndLogOutOnce();

private:
    TuvoMainWidget* main() const { return hub()->mainWidget(); }
    QLineEdit* searchBox() const
    {
        return main()->titleBar()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    }
    bool hashIs(const QString& hash)
    {
        return waitForJs(browser(), QStringLiteral("location.hash === '%1'").arg(hash));
    }

    LocalService _service;
};

void TestMainWidgetPopups::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    LocalServiceDemo::install(&_service);
    QVERIFY(_service.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
    hub()->init();
    QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance() && browser(), 30000);
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(QTest::qWaitForWindowActive(login));
    const LocalServiceDemo::Account account;
    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->setText(account.username);
    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(account.password);
    QTest::keyClick(login, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(main()->isVisible(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(main()->webView()->isVisible(), 30000);
    QVERIFY(main()->isWebReady());
}

// Each typed letter asks again; the pop-up shows below the box without taking the focus, and a
// pressed hit opens its page and closes the pop-up.
void TestMainWidgetPopups::typingOpensTheSearchPopup()
{
    main()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main()));
    QLineEdit* box = searchBox();
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    _service.clearRequests();
    QTest::keyClicks(box, QStringLiteral("blu"));
    QTRY_VERIFY(main()->searchWidget() && main()->searchWidget()->isVisible());
    QPointer<TuvoSearchWidget> popup = main()->searchWidget();
    QCOMPARE(popup->pos(), main()->titleBar()->searchPopupPos());
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("e"));
    QCOMPARE(main()->searchWidget(), popup.data()); // one pop-up, reused
    QTRY_COMPARE(popup->explainText(), QStringLiteral("  搜索\"blue\"相关"));
    QTRY_COMPARE(_service.requestsTo(QStringLiteral("/pc/search/all")).size(), 4);
    QTRY_VERIFY(hitNamed(popup, QStringLiteral("Blue  Channel")) != nullptr);
    QVERIFY(hitNamed(popup, QStringLiteral("Blue  Sky")) != nullptr);

    // A channel opens the sound page with the channel's id.
    QTest::mouseClick(hitNamed(popup, QStringLiteral("Blue  Channel")), Qt::LeftButton);
    QTRY_VERIFY(popup.isNull());
    QVERIFY(hashIs(QStringLiteral("#!/sound/info/22")));

    // Clearing the box leaves nothing open; the next letters make a new pop-up.
    box->clear();
    QVERIFY(!main()->searchWidget());
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("MV"));
    QTRY_VERIFY(main()->searchWidget() && main()->searchWidget()->isVisible());
    QTRY_VERIFY(hitNamed(main()->searchWidget(), QString::fromUtf8("演示视频 MV")) != nullptr);
    QTest::mouseClick(hitNamed(main()->searchWidget(), QString::fromUtf8("演示视频 MV")), Qt::RightButton);
    QTRY_VERIFY(!main()->searchWidget());
    QVERIFY(hashIs(QStringLiteral("#!/mv/info/7")));

    // Leaving the box closes the pop-up. (The page took the focus when it loaded.)
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("x"));
    QTRY_VERIFY(main()->searchWidget());
    QPointer<TuvoSearchWidget> open = main()->searchWidget();
    box->clearFocus();
    QTRY_VERIFY(open.isNull());
}

// Near the screen's edges the user menu and the search pop-up are moved in, not cut off: the menu
// of a picture at the screen's left edge (it would start 12 px left of the picture) starts at that
// edge, and the results below a title bar at the screen's foot end at its bottom.
void TestMainWidgetPopups::popupsStayWithinTheScreen()
{
    const QRect area = main()->screen()->availableGeometry();
    const QPoint home = main()->pos();
    auto* head = main()->titleBar()->findChild<ClickedLabel*>(QStringLiteral("labelHead"));
    main()->move(area.left() - head->mapTo(main(), QPoint(0, 0)).x(), home.y());
    QTRY_COMPARE(head->mapToGlobal(QPoint(0, 0)).x(), area.left());
    QTest::mouseClick(head, Qt::LeftButton);
    QPointer<UserWidget> menu = main()->userWidget();
    QVERIFY(menu);
    QCOMPARE(menu->x(), area.left());
    QVERIFY(area.contains(menu->geometry()));
    main()->slot_closeUserWidget();
    QTRY_VERIFY(menu.isNull());

    main()->move(home.x(), area.bottom() + 1 - main()->titleBar()->height());
    QTRY_COMPARE(main()->titleBar()->mapToGlobal(QPoint(0, main()->titleBar()->height())).y(),
                 area.bottom() + 1);
    main()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main()));
    QLineEdit* box = searchBox();
    box->clear();
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("blu"));
    QTRY_VERIFY(main()->searchWidget() && main()->searchWidget()->isVisible());
    QPointer<TuvoSearchWidget> popup = main()->searchWidget();
    QTRY_VERIFY(hitNamed(popup, QStringLiteral("Blue  Sky")) != nullptr);
    QTRY_COMPARE(popup->geometry().bottom(), area.bottom());
    QVERIFY(area.contains(popup->geometry()));
    QCOMPARE(popup->x(), main()->titleBar()->searchPopupPos().x());
    box->clearFocus();
    QTRY_VERIFY(popup.isNull());
    box->clear();
    main()->move(home);
    QTRY_COMPARE(main()->pos(), home);
}

// Switched to the mini player (by the tray menu or a page) or minimised, the window takes its
// pop-ups along: none floats on alone, whatever had the activation.
void TestMainWidgetPopups::popupsGoWithTheirWindow()
{
    TuvoWidgetBottom* bar = main()->bottomBar();
    const auto openPlayList = [this, bar] {
        main()->showNormal();
        if (!QTest::qWaitForWindowExposed(main())) {
            return QPointer<MusicListWidget>();
        }
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("pushButtonPlayList")), Qt::LeftButton);
        const bool shown =
            QTest::qWaitFor([bar] { return bar->playListWidget() && bar->playListWidget()->isVisible(); });
        return QPointer<MusicListWidget>(shown ? bar->playListWidget() : nullptr);
    };
    QPointer<MusicListWidget> list = openPlayList();
    QVERIFY(list);
    hub()->slot_clickWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
    QTRY_VERIFY(list.isNull());
    QVERIFY(!bar->playListWidget());
    hub()->slot_clickWidgetShowType(WIDGET_SHOW_NORMAL);
    QTRY_VERIFY(main()->isVisible());

    list = openPlayList();
    QVERIFY(list);
    main()->showMinimized();
    QTRY_VERIFY(list.isNull());
    hub()->slot_clickWidgetShowType(WIDGET_SHOW_NORMAL);
    QTRY_VERIFY(main()->isVisible() && !main()->isMinimized());
}

void TestMainWidgetPopups::userMenuPagesAndLogOutOnce()
{
    auto* head = main()->titleBar()->findChild<ClickedLabel*>(QStringLiteral("labelHead"));
    QSignalSpy asked(main()->titleBar(), &TuvoWidgetTitle::signal_clickUserWidget);
    QTest::mouseClick(head, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    QPointer<UserWidget> menu = main()->userWidget();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // A second click neither moves nor replaces it.
    const QPoint at = menu->pos();
    QTest::mouseClick(head, Qt::LeftButton);
    QCOMPARE(main()->userWidget(), menu.data());
    QCOMPARE(menu->pos(), at);

    QTest::mouseClick(menu->findChildren<QToolButton*>().value(1), Qt::LeftButton);
    QVERIFY(hashIs(QStringLiteral("#!/pay/coins")));
    // The loaded page may take the activation, and with it the menu goes; a click brings one back.
    if (!main()->userWidget()) {
        QTest::mouseClick(head, Qt::LeftButton);
    }
    menu = main()->userWidget();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));

    _service.clearRequests();
    QSignalSpy reset(main(), &TuvoMainWidget::signal_resetApplication);
    ClickedLabel* caption = menu->findChildren<ClickedLabel*>().value(1);
    QCOMPARE(caption->text(), QStringLiteral("注销"));
    QTest::mouseClick(caption, Qt::LeftButton);
    QTest::mouseDClick(caption, Qt::LeftButton);
    QTest::mouseRelease(caption, Qt::LeftButton);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedOut);
    QVERIFY(_service.waitForRequests(1));
    QTest::qWait(300);
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/logout")).size(), 1);
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(login && login->isVisible());
    QVERIFY(login->isAncestorOf(main()->webView()));
    // The menu went with the window.
    QTRY_VERIFY(menu.isNull());
    QVERIFY(!main()->userWidget());
}

TUVO_BROWSER_TEST_MAIN(TestMainWidgetPopups)
#include "tst_MainWidgetPopups.moc"
