// The tray icon's menu: its entries, how titles are cut and escaped, what the setters mark and
// what each entry signals.
#include "TestMain.h"
#include "shell/BaseWidget.h"
#include "ui/trayIconMenu.h"

#include <QAction>
#include <QSignalSpy>

namespace {
// Turns a menu's actions into one list of texts, with "-" for a separator, so a single comparison
// checks both the order of the entries and where separators sit.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList list;
    for (QAction* action : actions) {
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return list;
}

// Gives the checked state of each action in order, so one comparison shows which entry of a group
// is marked.
QList<bool> checks(const QList<QAction*>& actions)
{
    QList<bool> list;
    for (QAction* action : actions) {
        list << action->isChecked();
    }
    return list;
}

// The icon an entry shows, as the name of its resource picture.
bool showsIcon(QAction* action, const char* name)
{
    // Renders both icons at 16 px and compares the images. If the expected resource fails to load,
    // the null check makes the result false, so the test fails instead of matching an empty icon
    // against an empty icon.
    const QImage expected =
        QIcon(QStringLiteral(":/images/imagesMenu/%1.png").arg(QLatin1String(name))).pixmap(16).toImage();
    return !expected.isNull() && action->icon().pixmap(16).toImage() == expected;
}
} // namespace

// Each test builds its own trayIconMenu, so no state carries over between rows or tests.
class TestTrayIconMenu : public QObject
{
    Q_OBJECT
private slots:
    void entriesAtStart()
    {
        trayIconMenu menu;
        // The fifth and sixth entries start with the texts of the loop-all play type and the
        // normal window mode, matching the marks checked further down.
        QCOMPARE(texts(menu.actions()),
                 QStringList({"playNane", "播放", "上一首", "下一首", "列表循环", "完整模式", "-", "退出"}));
        // The width is compared with BaseWidget's own scaling of 200, so the test holds at any
        // display scale.
        QCOMPARE(menu.width(), BaseWidget().scaledRound(200));
        QCOMPARE(menu.font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(menu.font().pointSize(), 8);
        QVERIFY(menu.styleSheet().startsWith(QStringLiteral("QMenu{background-color: white;")));
        QVERIFY(showsIcon(menu.titleAction(), "playingMusic"));
        QVERIFY(showsIcon(menu.playAction(), "play"));
        QVERIFY(showsIcon(menu.quitAction(), "quit"));
        QCOMPARE(texts(menu.playTypeAction()->menu()->actions()),
                 QStringList({"列表循环", "单曲循环", "随机播放"}));
        QCOMPARE(checks(menu.playTypeActions()), QList<bool>({true, false, false}));
        QCOMPARE(texts(menu.widgetShowAction()->menu()->actions()),
                 QStringList({"最小化", "完整模式", "mini模式"}));
        QCOMPARE(checks(menu.widgetShowActions()), QList<bool>({false, true, false}));
        // The marks live on the submenu entries, which are checkable and have no icon; the icon
        // appears only on the top-level entry that stands for the group.
        for (QAction* action : menu.playTypeActions() + menu.widgetShowActions()) {
            QVERIFY(action->isCheckable());
            QVERIFY(action->icon().isNull());
        }
    }

    void title_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // one character, two UTF-16 units
        QTest::newRow("short") << QStringLiteral("演示歌曲") << QStringLiteral("演示歌曲");
        // 15 UTF-16 units is the longest title shown whole; at 16 units the title is cut to its
        // first 12 units plus "...".
        QTest::newRow("15 units: whole")
            << QStringLiteral("123456789012345") << QStringLiteral("123456789012345");
        QTest::newRow("16 units: cut to 12")
            << QStringLiteral("1234567890123456") << QStringLiteral("123456789012...");
        // The '&' is doubled because Qt reads a single '&' in action text as a mnemonic marker.
        QTest::newRow("ampersand") << QStringLiteral("Rock & Roll") << QStringLiteral("Rock && Roll");
        // The cut happens before escaping. This title is 16 units long, so its first 12,
        // "A&B&C&D&E&F&", are kept and every '&' in them is doubled, giving
        // "A&&B&&C&&D&&E&&F&&...".
        QTest::newRow("ampersand, cut")
            << QStringLiteral("A&B&C&D&E&F&G&H&") << QStringLiteral("A&&B&&C&&D&&E&&F&&...");
        // 11 digits, a 2-unit pair, then 3 digits makes 16 units. A 12-unit cut would end between
        // the two halves of the pair, so the whole pair is dropped and only 11 units come before
        // "...".
        QTest::newRow("pair across the cut")
            << QString("12345678901" + emoji + "345") << QStringLiteral("12345678901...");
        // 10 digits, a 2-unit pair, then 4 digits makes 16 units. The first 12 units end exactly
        // after the pair, so it is kept whole.
        QTest::newRow("pair before the cut")
            << QString("1234567890" + emoji + "2345") << QString("1234567890" + emoji + "...");
        // 8 pairs are 16 units; the 12-unit cut keeps exactly 6 whole pairs.
        QTest::newRow("pairs only") << QString(emoji.repeated(8)) << QString(emoji.repeated(6) + "...");
    }

    void title()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        trayIconMenu menu;
        menu.slot_updateCurrentMusicName(name);
        QCOMPARE(menu.titleAction()->text(), entry);
        // No half pair is left.
        for (int i = 0; i < entry.size(); ++i) {
            // Checks the rule for every row: each high surrogate in the result is followed by a
            // low one.
            QVERIFY(!entry.at(i).isHighSurrogate() ||
                    (i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate()));
        }
    }

    void playState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        // Only state 1 switches the entry to the pause text and icon; states 0, 2 and 3 all show
        // play.
        QTest::newRow("none") << 0 << "播放"
                              << "play";
        QTest::newRow("playing") << 1 << "暂停"
                                 << "pause";
        QTest::newRow("paused") << 2 << "播放"
                                << "play";
        QTest::newRow("stopped") << 3 << "播放"
                                 << "play";
    }

    void playState()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        trayIconMenu menu;
        // Setting the playing state first makes each row show the setter changing the entry, not
        // just the entry's starting look.
        menu.setPlayStatesAction(MUESIC_PLAY_PLAYING);
        menu.setPlayStatesAction(static_cast<MUESIC_PLAY_STATUS>(state));
        QCOMPARE(menu.playAction()->text(), text);
        QVERIFY(showsIcon(menu.playAction(), qPrintable(icon)));
    }

    void playType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("loop all") << 0 << QList<bool>{true, false, false} << "列表循环"
                                  << "loopAll";
        QTest::newRow("loop one") << 1 << QList<bool>{false, true, false} << "单曲循环"
                                  << "loopOne";
        QTest::newRow("random") << 2 << QList<bool>{false, false, true} << "随机播放"
                                << "loopRandem";
        // Type 7 has no entry. Every mark is cleared, but the entry keeps the loop-one text and
        // icon set just before it.
        QTest::newRow("other: none, entry unchanged") << 7 << QList<bool>{false, false, false} << "单曲循环"
                                                      << "loopOne";
    }

    void playType()
    {
        QFETCH(int, type);
        QFETCH(QList<bool>, marks);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        trayIconMenu menu;
        // Loop one is set first, so the out-of-range row shows what is left over from it.
        menu.setPlayTypeAction(CURRING_PLAY_LOOP_ONE);
        menu.setPlayTypeAction(static_cast<CURRING_PLAY_TYPE>(type));
        QCOMPARE(checks(menu.playTypeActions()), marks);
        QCOMPARE(menu.playTypeAction()->text(), text);
        QVERIFY(showsIcon(menu.playTypeAction(), qPrintable(icon)));
    }

    void windowMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("minimised") << 0 << QList<bool>{true, false, false} << "最小化"
                                   << "minWidget";
        QTest::newRow("normal") << 1 << QList<bool>{false, true, false} << "完整模式"
                                << "widgetNol";
        // Mode 3 is tied to the third entry. Mode 2, the maximised row, has no entry: its marks
        // are cleared and the entry stays on the mini mode set first.
        QTest::newRow("mini player") << 3 << QList<bool>{false, false, true} << "mini模式"
                                     << "miniWidget";
        QTest::newRow("maximised: none, entry unchanged")
            << 2 << QList<bool>{false, false, false} << "mini模式"
            << "miniWidget";
        QTest::newRow("other: none, entry unchanged") << 7 << QList<bool>{false, false, false} << "mini模式"
                                                      << "miniWidget";
    }

    void windowMode()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, marks);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        trayIconMenu menu;
        // The mini player mode is set first, so rows with no entry of their own show that it is
        // kept.
        menu.setWidgetShowTypeAction(WIDGET_SHOW_MINI_PLAYER);
        menu.setWidgetShowTypeAction(static_cast<WIDGET_SHOW_TYPE>(mode));
        QCOMPARE(checks(menu.widgetShowActions()), marks);
        QCOMPARE(menu.widgetShowAction()->text(), text);
        QVERIFY(showsIcon(menu.widgetShowAction(), qPrintable(icon)));
    }

    // (entry, signal it sends with its value); the title sends nothing.
    void entriesSignal_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("value");
        // The value -1 is never read, because it is compared only when the signal is "type" or
        // "mode".
        QTest::newRow("title") << "title"
                               << "" << -1;
        QTest::newRow("play") << "play"
                              << "play" << -1;
        QTest::newRow("previous") << "last"
                                  << "last" << -1;
        QTest::newRow("next") << "next"
                              << "next" << -1;
        QTest::newRow("quit") << "quit"
                              << "quit" << -1;
        QTest::newRow("loop all") << "type 0"
                                  << "type" << 0;
        QTest::newRow("loop one") << "type 1"
                                  << "type" << 1;
        QTest::newRow("random") << "type 2"
                                << "type" << 2;
        QTest::newRow("minimise") << "mode 0"
                                  << "mode" << 0;
        QTest::newRow("normal") << "mode 1"
                                << "mode" << 1;
        // The third window-mode entry sends 3, not 2, matching windowMode_data.
        QTest::newRow("mini player") << "mode 2"
                                     << "mode" << 3;
    }

    void entriesSignal()
    {
        QFETCH(QString, entry);
        QFETCH(QString, signal);
        QFETCH(int, value);
        trayIconMenu menu;
        // One spy per signal lets each row check that exactly the expected signal fired once and
        // all the others stayed silent.
        QSignalSpy quit(&menu, &trayIconMenu::signal_appQuit);
        QSignalSpy play(&menu, &trayIconMenu::signal_clickPlayMusic);
        QSignalSpy next(&menu, &trayIconMenu::signal_clickPlayMusicNext);
        QSignalSpy last(&menu, &trayIconMenu::signal_clickPlayMusicLast);
        QSignalSpy mode(&menu, &trayIconMenu::signal_clickWidgetShowType);
        QSignalSpy type(&menu, &trayIconMenu::signal_choosePlayType);
        // The menu entry is chosen by the row's name. For "type N" and "mode N", mid(5) skips the
        // five-character prefix and value() picks the Nth entry of that group.
        QAction* action = entry == "title"           ? menu.titleAction()
                          : entry == "play"          ? menu.playAction()
                          : entry == "last"          ? menu.lastAction()
                          : entry == "next"          ? menu.nextAction()
                          : entry == "quit"          ? menu.quitAction()
                          : entry.startsWith("type") ? menu.playTypeActions().value(entry.mid(5).toInt())
                                                     : menu.widgetShowActions().value(entry.mid(5).toInt());
        action->trigger();
        QCOMPARE(quit.size(), signal == "quit" ? 1 : 0);
        QCOMPARE(play.size(), signal == "play" ? 1 : 0);
        QCOMPARE(next.size(), signal == "next" ? 1 : 0);
        QCOMPARE(last.size(), signal == "last" ? 1 : 0);
        QCOMPARE(type.size(), signal == "type" ? 1 : 0);
        QCOMPARE(mode.size(), signal == "mode" ? 1 : 0);
        if (signal == "type") {
            // Takes the first argument of the single emission as the enum and compares it as an
            // int with the row's value.
            QCOMPARE(int(type.at(0).at(0).value<CURRING_PLAY_TYPE>()), value);
        } else if (signal == "mode") {
            QCOMPARE(int(mode.at(0).at(0).value<WIDGET_SHOW_TYPE>()), value);
        }
    }

    // A click toggles the clicked mark; the setter that the change calls puts the marks right.
    void choosingTheCheckedTypeKeepsItChecked()
    {
        trayIconMenu menu;
        // This connection plays the setter's part. Triggering entry 0 toggles its mark off and the
        // signal sets it back, giving {true, false, false}. Triggering entry 2 marks it, and the
        // setter clears entry 0.
        connect(&menu, &trayIconMenu::signal_choosePlayType, &menu, &trayIconMenu::setPlayTypeAction);
        menu.playTypeActions().at(0)->trigger();
        QCOMPARE(checks(menu.playTypeActions()), QList<bool>({true, false, false}));
        menu.playTypeActions().at(2)->trigger();
        QCOMPARE(checks(menu.playTypeActions()), QList<bool>({false, false, true}));
    }
};

TUVO_TEST_MAIN_GUI(TestTrayIconMenu)
#include "tst_trayIconMenu.moc"
