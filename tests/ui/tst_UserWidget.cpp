// The user menu: its entries, where it places them, and a log-out asked once however many clicks
// reach it.
#include "TestMain.h"
#include "shell/ClickedLabel.h"
#include "ui/UserWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {
QWidget* entry(UserWidget* menu, const QString& which)
{
    const QList<QToolButton*> pages = menu->findChildren<QToolButton*>();
    if (which == QLatin1String("membership")) {
        return pages.value(0);
    }
    if (which == QLatin1String("coins")) {
        return pages.value(1);
    }
    if (which == QLatin1String("profile")) {
        return pages.value(2);
    }
    if (which == QLatin1String("log-out button")) {
        return menu->findChild<QPushButton*>();
    }
    const QList<ClickedLabel*> labels = menu->findChildren<ClickedLabel*>();
    return which == QLatin1String("log-out icon") ? labels.value(0) : labels.value(1);
}
} // namespace

class TestUserWidget : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<UserWidget> _menu;

    void fresh()
    {
        _menu.reset(new UserWidget);
        _menu->move(100, 100);
        _menu->showAndActivate();
        QVERIFY(QTest::qWaitForWindowExposed(_menu.get()));
    }

private slots:
    // At 230 x 147 (a screen of at most 1080 pixels).
    void placesItsEntries_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("membership") << "membership" << QRect(33, 30, 16, 24);
        QTest::newRow("coins") << "coins" << QRect(92, 32, 25, 26);
        QTest::newRow("profile") << "profile" << QRect(163, 32, 25, 26);
        QTest::newRow("log-out button") << "log-out button" << QRect(55, 98, 105, 29);
        QTest::newRow("log-out icon") << "log-out icon" << QRect(80, 102, 18, 19);
        QTest::newRow("log-out caption") << "log-out caption" << QRect(96, 101, 46, 24);
    }

    void placesItsEntries()
    {
        QFETCH(QString, which);
        QFETCH(QRect, geometry);
        fresh();
        QCOMPARE(_menu->size(), QSize(230, 147));
        QCOMPARE(entry(_menu.get(), which)->geometry(), geometry);
    }

    void captions()
    {
        fresh();
        QStringList texts;
        for (QLabel* label : _menu->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QCOMPARE(texts, (QStringList{"用户中心", "我的金币", "编辑个人资料", QString(), "注销"}));
    }

    // (entry, page asked for)
    void pageEntries_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("page");
        QTest::newRow("membership") << "membership" << int(WEB_PAGE_PAY_MEMBERSHIP);
        QTest::newRow("coins") << "coins" << int(WEB_PAGE_PAY_COINS);
        QTest::newRow("profile") << "profile" << int(WEB_PAGE_USER_EDIT);
    }

    void pageEntries()
    {
        QFETCH(QString, which);
        QFETCH(int, page);
        fresh();
        QSignalSpy asked(_menu.get(), &UserWidget::signal_updateWebPage);
        QTest::mouseClick(entry(_menu.get(), which), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(int(asked.at(0).at(0).value<WEB_PAGE_TYPE>()), page);
        QVERIFY(_menu->isVisible()); // open until it loses the activation
    }

    // (clicks, each on an entry) every log-out entry logs out, and only once.
    void logOutOnce_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::newRow("button") << QStringList{"log-out button"};
        QTest::newRow("icon") << QStringList{"log-out icon"};
        QTest::newRow("caption") << QStringList{"log-out caption"};
        QTest::newRow("double-click on the caption") << QStringList{"double log-out caption"};
        QTest::newRow("double-click on the button") << QStringList{"double log-out button"};
        QTest::newRow("all three") << QStringList{"log-out icon", "log-out caption", "log-out button"};
    }

    void logOutOnce()
    {
        QFETCH(QStringList, clicks);
        fresh();
        QSignalSpy loggedOut(_menu.get(), &UserWidget::signal_resetApplication);
        for (const QString& click : clicks) {
            if (click.startsWith(QLatin1String("double "))) {
                QWidget* target = entry(_menu.get(), click.mid(7));
                QTest::mouseClick(target, Qt::LeftButton);
                QTest::mouseDClick(target, Qt::LeftButton);
                QTest::mouseRelease(target, Qt::LeftButton);
            } else {
                QTest::mouseClick(entry(_menu.get(), click), Qt::LeftButton);
            }
        }
        QCOMPARE(loggedOut.size(), 1);
    }
};

TUVO_TEST_MAIN_GUI(TestUserWidget)
#include "tst_UserWidget.moc"
