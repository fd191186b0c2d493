/*
 * Checks BaseWidget's size scaling, centring, resize nudge and enter and leave signals, the
 * TuvoAssistWidgetBase pop-up's window flags, deactivation report, self-deletion and placement,
 * and WindowSystem's flag and font substitutions. ScreenProbe, a BaseWidget subclass, overwrites
 * the screen rectangle the widget recorded, so scaling and centring results can be tabled per
 * screen size without such a screen being attached. scalingOnThisScreen alone uses the real
 * screen. The scaled numbers follow from the factor height × 1.1 / 1080 above 1080 pixels.
 */
#include "TestMain.h"
#include "platform/windowsystem/WindowSystem.h"
#include "shell/BaseWidget.h"
#include "shell/TuvoAssistWidgetBase.h"

#include <QDesktopWidget>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

namespace {
// Lets a test give the widget another recorded screen.
class ScreenProbe : public BaseWidget
{
public:
    // An invalid, default rectangle keeps the screen BaseWidget recorded itself.
    explicit ScreenProbe(const QRect& screen = QRect()) : BaseWidget(nullptr)
    {
        if (screen.isValid()) {
            _screenRect = screen;
        }
    }
    QRect recordedScreen() const { return _screenRect; }
    // Calls the protected handlers directly, one event each, so no real pointer is needed.
    void sendEnterLeave()
    {
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        enterEvent(&enter);
        leaveEvent(&leave);
    }
};
} // namespace

class tst_BaseWidget : public QObject
{
    Q_OBJECT
private slots:
    void scalingRule_data();
    void scalingRule();
    void scalingOnThisScreen();
    void scaleWidget_data();
    void scaleWidget();
    void moveToScreenCenter_data();
    void moveToScreenCenter();
    void widgetResizeNudge();
    void enterAndLeaveSignals();
    void popupDeactivation();
    void popupDeletesItselfOnClose();
    void popupKeptWithinTheArea_data();
    void popupKeptWithinTheArea();
    void windowSystemStandIns();
};

void tst_BaseWidget::scalingRule_data()
{
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("floor");
    QTest::addColumn<int>("round");

    // Up to 1080 pixels nothing changes.
    QTest::newRow("1080: 1024") << 1080 << 1024 << 1024 << 1024;
    QTest::newRow("1080: 670") << 1080 << 670 << 670 << 670;
    QTest::newRow("1080: 1") << 1080 << 1 << 1 << 1;
    QTest::newRow("768: 360") << 768 << 360 << 360 << 360;
    // Taller screens: factor H * 1.1 / 1080, heights cut, widths rounded.
    QTest::newRow("1200: 1024") << 1200 << 1024 << 1251 << 1252;
    QTest::newRow("1200: 670") << 1200 << 670 << 818 << 819;
    QTest::newRow("1200: 360") << 1200 << 360 << 440 << 440;
    QTest::newRow("1200: 280") << 1200 << 280 << 342 << 342;
    // Just past 1080 the factor jumps to about 1.101 rather than starting near 1: 58 × 1.101 ≈
    // 63.86 gives 63 and 64.
    QTest::newRow("1081: 58") << 1081 << 58 << 63 << 64;
    // Zero stays zero on any screen.
    QTest::newRow("1081: 0") << 1081 << 0 << 0 << 0;
    QTest::newRow("1440: 100") << 1440 << 100 << 146 << 147;
    QTest::newRow("2160: 1") << 2160 << 1 << 2 << 2;
    // At 2160 the factor is 2.2: 5 gives 11 both ways, and 1 gives 2.2, so 2.
    QTest::newRow("2160: 5") << 2160 << 5 << 11 << 11;
}

void tst_BaseWidget::scalingRule()
{
    QFETCH(int, screenHeight);
    QFETCH(int, value);
    QFETCH(int, floor);
    QFETCH(int, round);

    // Only the height matters to the rule; the width is 1920 in every row.
    ScreenProbe w(QRect(0, 0, 1920, screenHeight));
    QCOMPARE(w.scaledFloor(value), floor);
    QCOMPARE(w.scaledRound(value), round);
    // scaledSize rounds the width and cuts the height, so equal inputs can differ by one: 1024 at
    // 1200 gives 1252 × 1251.
    QCOMPARE(w.scaledSize(value, value), QSize(round, floor));
}

void tst_BaseWidget::scalingOnThisScreen()
{
    // The recorded screen is the real one; the test runs on a 1080- and on a 1200-pixel screen.
    ScreenProbe w;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(w.recordedScreen(), screen);
    // The desktop's own view of the widget's screen agrees.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCOMPARE(w.recordedScreen(),
             QApplication::desktop()->screenGeometry(QApplication::desktop()->screenNumber(&w)));
    QT_WARNING_POP
    if (screen.height() == 1080) {
        QCOMPARE(w.scaledRound(1024), 1024);
        QCOMPARE(w.scaledFloor(670), 670);
    } else if (screen.height() == 1200) {
        QCOMPARE(w.scaledRound(1024), 1252);
        QCOMPARE(w.scaledFloor(670), 818);
    } else {
        QSKIP("the expected values are tabled for 1080 and 1200 pixel screens");
    }
}

void tst_BaseWidget::scaleWidget_data()
{
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QSize>("expected");

    // The 360 × 280 target scales as in the table above: at 1200, 360 gives 440 and 280 gives
    // 342.2, cut to 342.
    QTest::newRow("1080 fixed") << 1080 << true << QSize(360, 280);
    QTest::newRow("1080 not fixed") << 1080 << false << QSize(360, 280);
    QTest::newRow("1200 fixed") << 1200 << true << QSize(440, 342);
    QTest::newRow("1200 not fixed") << 1200 << false << QSize(440, 342);
}

void tst_BaseWidget::scaleWidget()
{
    QFETCH(int, screenHeight);
    QFETCH(bool, fixed);
    QFETCH(QSize, expected);

    ScreenProbe scaler(QRect(0, 0, 1920, screenHeight));
    QWidget target;
    target.resize(360, 280);
    scaler.scaleWidget(&target, fixed);
    QCOMPARE(target.size(), expected);
    QCOMPARE(target.minimumSize(), expected);
    // fixed also caps the maximum at the scaled size; otherwise the maximum keeps Qt's default.
    QCOMPARE(target.maximumSize(), fixed ? expected : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    scaler.scaleWidget(nullptr, fixed); // nothing happens
}

void tst_BaseWidget::moveToScreenCenter_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");

    // The position is half the size difference: (1920 − 360) / 2 = 780 and (1080 − 280) / 2 = 400;
    // in the next row 1559 / 2 truncates to 779.
    QTest::newRow("1080") << QRect(0, 0, 1920, 1080) << QSize(360, 280) << QPoint(780, 400);
    QTest::newRow("odd difference") << QRect(0, 0, 1920, 1080) << QSize(361, 281) << QPoint(779, 399);
    // Halving truncates toward zero: a difference of -3 gives -1.
    QTest::newRow("wider than screen") << QRect(0, 0, 1920, 1080) << QSize(1923, 1083) << QPoint(-1, -1);
    // The screen's own origin is not added.
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(280, 24) << QPoint(500, 500);
}

void tst_BaseWidget::moveToScreenCenter()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);

    ScreenProbe w(screen);
    w.resize(size);
    w.moveToScreenCenter();
    QCOMPARE(w.pos(), expected);
}

void tst_BaseWidget::widgetResizeNudge()
{
    // With no size limits the widget returns to 300 × 200.
    ScreenProbe loose;
    loose.resize(300, 200);
    loose.slot_widgetResize();
    QCOMPARE(loose.size(), QSize(300, 200));

    // At its maximum the first step is clamped, so the widget ends a pixel smaller...
    ScreenProbe atMaximum;
    atMaximum.resize(300, 200);
    atMaximum.setMaximumSize(300, 200);
    atMaximum.slot_widgetResize();
    QCOMPARE(atMaximum.size(), QSize(299, 199));

    // ...unless its minimum size stops that.
    ScreenProbe fixed;
    fixed.setFixedSize(300, 200);
    fixed.slot_widgetResize();
    QCOMPARE(fixed.size(), QSize(300, 200));
}

void tst_BaseWidget::enterAndLeaveSignals()
{
    ScreenProbe w;
    QSignalSpy entered(&w, &BaseWidget::signal_enterWidget);
    QSignalSpy left(&w, &BaseWidget::signal_leaveWidget);
    w.sendEnterLeave();
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
}

void tst_BaseWidget::popupDeactivation()
{
    TuvoAssistWidgetBase popup;
    // Both flags must be set; other flags may be present too.
    QCOMPARE(popup.windowFlags() & (Qt::Tool | Qt::FramelessWindowHint), Qt::Tool | Qt::FramelessWindowHint);
    QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
    QSignalSpy blank(&popup, &TuvoAssistWidgetBase::signal_clickBlankArea);

    // A deactivation sent straight to the pop-up is reported as a click on the blank area.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&popup, &deactivate);
    QCOMPARE(blank.count(), 1);

    // With the close flag down the event is swallowed and the owner hears nothing.
    popup.setCloseFlag(false);
    QApplication::sendEvent(&popup, &deactivate);
    QCOMPARE(blank.count(), 1);
    // Raised again so the real loss of activation below is reported.
    popup.setCloseFlag(true);

    // A real loss of activation: another window takes the focus.
    popup.resize(100, 80);
    popup.showAndActivate();
    QVERIFY(QTest::qWaitForWindowActive(&popup));
    QWidget other;
    other.resize(100, 80);
    other.move(400, 400);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The report comes through the event loop once the other window is active, taking the count to
    // two.
    QTRY_COMPARE(blank.count(), 2);
    // The pop-up does not close itself; its owner does.
    QVERIFY(popup.isVisible());
}

// (where the pop-up is wanted, where it goes) in an area of 1000 x 800 at (100, 50), for a pop-up
// of 200 x 300.
void tst_BaseWidget::popupKeptWithinTheArea_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("placed");
    const QSize popup(200, 300);
    // The area ends at x 1099 and y 849, so a 200 × 300 pop-up may start at most at (900, 550).
    QTest::newRow("inside") << QPoint(400, 300) << popup << QPoint(400, 300);
    QTest::newRow("touching the bottom-right corner") << QPoint(900, 550) << popup << QPoint(900, 550);
    QTest::newRow("above the top") << QPoint(400, -114) << popup << QPoint(400, 50);
    QTest::newRow("left of the left edge") << QPoint(20, 300) << popup << QPoint(100, 300);
    QTest::newRow("past the right edge") << QPoint(1000, 300) << popup << QPoint(900, 300);
    QTest::newRow("below the bottom") << QPoint(400, 700) << popup << QPoint(400, 550);
    // Each axis is clamped on its own: x up to 100, y down to 550.
    QTest::newRow("past two edges") << QPoint(-500, 2000) << popup << QPoint(100, 550);
    // When the pop-up cannot fit, the top-left limit wins: (-50, -50) goes to the area's corner
    // (100, 50).
    QTest::newRow("larger than the area keeps its top-left in it")
        << QPoint(-50, -50) << QSize(1200, 900) << QPoint(100, 50);
}

void tst_BaseWidget::popupKeptWithinTheArea()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, size);
    QFETCH(QPoint, placed);
    QCOMPARE(TuvoAssistWidgetBase::keptWithin(QRect(100, 50, 1000, 800), wanted, size), placed);
}

void tst_BaseWidget::popupDeletesItselfOnClose()
{
    // QPointer turns null once the pop-up is deleted; QTRY allows the deletion to come later from
    // the event loop.
    QPointer<TuvoAssistWidgetBase> popup = new TuvoAssistWidgetBase;
    popup->resize(100, 80);
    popup->showAndActivate();
    popup->close();
    QTRY_VERIFY(popup.isNull());
}

void tst_BaseWidget::windowSystemStandIns()
{
    const Qt::WindowFlags wanted = Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint;
    QCOMPARE(int(wanted), 0x0C0B);
    // BypassWindowManagerHint is dropped and the other two kept; a plain Tool passes unchanged.
    QCOMPARE(WindowSystem::windowFlags(wanted), Qt::Tool | Qt::FramelessWindowHint);
    QCOMPARE(WindowSystem::windowFlags(Qt::Tool), Qt::WindowFlags(Qt::Tool));

    ScreenProbe w; // a base widget installs the substitution
    // Constructing the base widget registers the CJK family as a substitute for the requested
    // family, compared without regard to case.
    QVERIFY(QFont::substitutes(QStringLiteral("微软雅黑"))
                .contains(QString::fromLatin1(WindowSystem::cjkFontFamily()), Qt::CaseInsensitive));
    // Whether the font actually resolves to the substitute can only be checked where that family
    // is installed.
    if (!QFontDatabase().families().contains(QString::fromLatin1(WindowSystem::cjkFontFamily()))) {
        QSKIP("the CJK font package is not installed");
    }
    QCOMPARE(QFontInfo(QFont(QStringLiteral("微软雅黑"), 10)).family(),
             QString::fromLatin1(WindowSystem::cjkFontFamily()));
}

TUVO_TEST_MAIN_GUI(tst_BaseWidget)
#include "tst_BaseWidget.moc"
