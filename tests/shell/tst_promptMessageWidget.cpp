/*
 * Tests for promptMessageWidget toasts: the static showTextPrompt and showPicturePrompt calls make
 * toast windows, which the tests find again by scanning the application's top-level widgets. They
 * check the fixed size per screen height, centred or given placement, frame flags, text elision
 * and font, and picture stretching. They check closing by wall time and by the fake Clock, where
 * the toast's wait shows up as one pending pause. They also check deletion with the parent and the
 * translucent raster window. cleanup deletes leftover toasts after each test, so every test starts
 * with no toast.
 */
#include "TestMain.h"
#include "core/Clock.h"
#include "shell/promptMessageWidget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

namespace {
// The tests keep no pointer from the show calls, so this scan is how they reach parentless toasts;
// order follows QApplication::topLevelWidgets().
QList<promptMessageWidget*> toasts()
{
    QList<promptMessageWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* toast = qobject_cast<promptMessageWidget*>(w)) {
            found << toast;
        }
    }
    return found;
}

// The toast shows both text and picture through a child QLabel with object name "label"; this
// returns null if there is none.
QLabel* labelOf(promptMessageWidget* toast)
{
    return toast->findChild<QLabel*>(QStringLiteral("label"));
}

int screenHeight()
{
    return QGuiApplication::primaryScreen()->geometry().height();
}

// The scaled fixed size of a toast, tabled for the screens the tests run on.
QSize scaledOn(int height, const QSize& on1080, const QSize& on1200)
{
    // Expected sizes exist only for 1080 and 1200 pixel tall primary screens: a text toast is
    // 280x60 on 1080 and 342x73 on 1200. Any other height gives an invalid QSize, and the callers
    // then skip the exact size check.
    if (height == 1080) {
        return on1080;
    }
    if (height == 1200) {
        return on1200;
    }
    return QSize();
}

// Draws the widget and its children into a transparent image, so pixel colours can be checked
// whatever the window system shows.
QImage paintOf(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

class tst_promptMessageWidget : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void textToastCentredAndSelfClosing();
    void closesAfterItsSecondsOfFakeTime_data();
    void closesAfterItsSecondsOfFakeTime();
    void zeroSecondsClosesAtOnce();
    void elidedText_data();
    void elidedText();
    void pictureToastFillsItsSize();
    void goesWithItsParent();
    void translucentRasterWindow_data();
    void translucentRasterWindow();
};

void tst_promptMessageWidget::cleanup()
{
    // Toasts with 2 or 30 second lifetimes can outlive their test; deleting them here keeps
    // toasts().size() at 1 in the next test.
    qDeleteAll(toasts());
}

void tst_promptMessageWidget::textToastCentredAndSelfClosing()
{
    QElapsedTimer clock;
    clock.start();
    // One second lifetime and no parent, so the toast is a top-level window found by toasts().
    promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), nullptr, 1);
    QCOMPARE(toasts().size(), 1);
    QPointer<promptMessageWidget> toast = toasts().first();
    QVERIFY(toast->isVisible());
    QVERIFY(toast->windowFlags().testFlag(Qt::Tool));
    QVERIFY(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(labelOf(toast)->text(), QStringLiteral("正在下载，请稍等..."));

    const QSize size = scaledOn(screenHeight(), QSize(280, 60), QSize(342, 73));
    if (size.isValid()) {
        QCOMPARE(toast->size(), size);
    }
    // Minimum and maximum equal to the size means the toast has a fixed size.
    QCOMPARE(toast->minimumSize(), toast->size());
    QCOMPARE(toast->maximumSize(), toast->size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen; on a 1080 tall screen a 60 tall toast sits at y = (1080 - 60)
    // / 2 = 510.
    QCOMPARE(toast->pos(),
             QPoint((screen.width() - toast->width()) / 2, (screen.height() - toast->height()) / 2));

    // Closes after its second and deletes itself; wide bounds, the machine is shared.
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 10000);
    // The 900 ms lower bound leaves timer slack below the nominal 1000 ms, yet still catches a
    // toast that closes at once.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
}

void tst_promptMessageWidget::closesAfterItsSecondsOfFakeTime_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("seconds");
    QTest::newRow("text, 5 s") << false << 5;
    QTest::newRow("picture, 3 s") << true << 3;
}

void tst_promptMessageWidget::closesAfterItsSecondsOfFakeTime()
{
    QFETCH(bool, picture);
    QFETCH(int, seconds);
    // With the fake clock the toast's wait is counted by Clock::pendingPauses and only ends when
    // Clock::advance passes it.
    Clock::setFake(true);
    if (picture) {
        promptMessageWidget::showPicturePrompt(QStringLiteral(":/images/prompt.png"), nullptr, seconds,
                                               QPoint(10, 10));
    } else {
        promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), nullptr, seconds);
    }
    QPointer<promptMessageWidget> toast = toasts().value(0);
    QVERIFY(toast);
    QCOMPARE(Clock::pendingPauses(), 1);
    // For 5 seconds this advances 4999 ms; flushing deferred deletes then proves the toast has not
    // closed a millisecond early.
    Clock::advance(seconds * 1000 - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(toast && toast->isVisible());
    // The last millisecond ends the pause: the toast is hidden or already gone, its deletion
    // follows, and no pause is left.
    Clock::advance(1);
    QVERIFY(!toast || !toast->isVisible());
    QTRY_VERIFY(toast.isNull());
    QCOMPARE(Clock::pendingPauses(), 0);
    // Later tests run on real time, so the fake clock is switched off again.
    Clock::setFake(false);
}

void tst_promptMessageWidget::zeroSecondsClosesAtOnce()
{
    // A zero second lifetime still shows the toast first; it must then delete itself within a
    // second.
    promptMessageWidget::showTextPrompt(QStringLiteral("好"), nullptr, 0);
    QPointer<promptMessageWidget> toast = toasts().value(0);
    QVERIFY(toast);
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 1000);
}

void tst_promptMessageWidget::elidedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");

    QTest::newRow("short") << QStringLiteral("正在下载，请稍等...") << false;
    QTest::newRow("short latin") << QStringLiteral("Saved") << false;
    QTest::newRow("long chinese") << QStringLiteral(
                                         "这是一段非常长的提示文字，它在两百个像素的宽度里一定放不下")
                                  << true;
    QTest::newRow("long latin") << QStringLiteral(
                                       "The ringtone was saved to the folder you picked a moment ago")
                                << true;
}

void tst_promptMessageWidget::elidedText()
{
    QFETCH(QString, text);
    QFETCH(bool, elided);

    // Built directly with a 5 second lifetime and never shown, so only the label setup is tested
    // and the widget dies at scope end.
    promptMessageWidget toast(5, nullptr);
    toast.setElidedText(text);
    QLabel* label = labelOf(&toast);
    const QString expected =
        QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, 200, Qt::TextShowMnemonic);
    QCOMPARE(label->text(), expected);
    QCOMPARE(label->text() != text, elided);
    if (elided) {
        // An elided label ends in U+2026, the horizontal ellipsis; what is left after dropping
        // that one character must be a prefix of the input.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(text.startsWith(label->text().chopped(1)));
    }
    QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // The toast's font is the CJK stand-in for "微软雅黑".
    QCOMPARE(label->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(label->font().pointSize(), 10);
}

void tst_promptMessageWidget::pictureToastFillsItsSize()
{
    // A picture of other proportions is stretched over the whole toast.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tall.png"));
    // A 10x30 tall picture on a wide toast, e.g. 216x48 on a 1200 screen: only stretching to the
    // full size turns all four corners red.
    QImage picture(10, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));

    promptMessageWidget::showPicturePrompt(path, nullptr, 2, QPoint(123, 77));
    QCOMPARE(toasts().size(), 1);
    promptMessageWidget* toast = toasts().first();
    // Picture toasts go to the given point instead of the screen centre.
    QCOMPARE(toast->pos(), QPoint(123, 77));
    const QSize size = scaledOn(screenHeight(), QSize(177, 40), QSize(216, 48));
    if (size.isValid()) {
        QCOMPARE(toast->size(), size);
    }
    // The label's pixmap is scaled to exactly the toast's size, not to the picture's proportions.
    QCOMPARE(labelOf(toast)->pixmap(Qt::ReturnByValue).size(), toast->size());

    const QImage shown = paintOf(toast);
    for (const QPoint& p : {QPoint(0, 0), QPoint(toast->width() - 1, 0), QPoint(0, toast->height() - 1),
                            QPoint(toast->width() - 1, toast->height() - 1), QPoint(toast->width() / 2, 5)}) {
        QCOMPARE(shown.pixelColor(p), QColor(Qt::red));
    }

    // The real add-to-play-list picture is among the resources.
    promptMessageWidget::showPicturePrompt(QStringLiteral(":/images/prompt.png"), nullptr, 2, QPoint(10, 10));
    for (promptMessageWidget* t : toasts()) {
        // The first toast's 2 second lifetime may still be running, so the loop checks every toast
        // now present.
        QVERIFY(!labelOf(t)->pixmap(Qt::ReturnByValue).isNull());
    }
}

void tst_promptMessageWidget::goesWithItsParent()
{
    auto* parent = new QWidget;
    // A 30 second lifetime keeps the timer from ending the toast first, so only the parent's
    // deletion can remove it.
    promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), parent, 30);
    QPointer<promptMessageWidget> toast = parent->findChild<promptMessageWidget*>();
    QVERIFY(toast);
    delete parent;
    // Deleting the parent destroys the child toast at once, with no deferred delete pending.
    QVERIFY(toast.isNull());
}

void tst_promptMessageWidget::translucentRasterWindow_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("text") << false;
    QTest::newRow("picture") << true;
}

void tst_promptMessageWidget::translucentRasterWindow()
{
    // The toast's window is a see-through raster one, and the windows made after it (the web view's
    // among them) may still hold GL content.
    QFETCH(bool, picture);
    if (picture) {
        promptMessageWidget::showPicturePrompt(QStringLiteral(":/images/prompt.png"), nullptr, 2,
                                               QPoint(10, 10));
    } else {
        promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), nullptr, 2);
    }
    QCOMPARE(toasts().size(), 1);
    QWindow* window = toasts().first()->windowHandle();
    QVERIFY(window);
    // A raster surface with an alpha channel is what lets the toast's transparent parts show
    // through.
    QCOMPARE(window->surfaceType(), QSurface::RasterSurface);
    QVERIFY(window->format().hasAlpha());
    // The application-wide attribute must stay off, so raster is set only for the toast's own
    // window.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));

    // A top-level window made after the toast must still support OpenGL.
    QWidget later;
    later.show();
    QVERIFY(later.windowHandle());
    QVERIFY(later.windowHandle()->supportsOpenGL());
}

TUVO_TEST_MAIN_GUI(tst_promptMessageWidget)
#include "tst_promptMessageWidget.moc"
