// The jump-to-click slider and the volume pop-up built on it.
#include "TestMain.h"
#include "shell/TuvoSlider.h"
#include "shell/TuvoVolumeWidget.h"

#include <QSignalSpy>

// Clicks are checked against the values they map to. Each case shows a real window of the given
// size, presses and releases once, and checks the emitted value and the slider's own value.
class TestTuvoSlider : public QObject
{
    Q_OBJECT
private slots:
    void clickMapsToValue_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("expected");
        // Horizontal values grow from the left: in 500 px with maximum 1000, column 250 gives 500
        // and column 499 gives 998, not 1000.
        QTest::newRow("horizontal first column") << true << 500 << 1000 << 0 << 0;
        QTest::newRow("horizontal last column") << true << 500 << 1000 << 499 << 998;
        QTest::newRow("horizontal middle") << true << 500 << 1000 << 250 << 500;
        // Vertical values are inverted: the top row gives the maximum and the bottom rows come
        // near 0, for example row 49 of 50 with maximum 100 gives 2.
        QTest::newRow("vertical top row") << false << 200 << 100 << 0 << 100;
        QTest::newRow("vertical bottom row") << false << 200 << 100 << 199 << 0;
        QTest::newRow("vertical small bottom row") << false << 50 << 100 << 49 << 2;
    }

    void clickMapsToValue()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, length);
        QFETCH(int, maximum);
        QFETCH(int, at);
        QFETCH(int, expected);
        TuvoSlider slider(nullptr);
        slider.setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
        // Orientation and horizontal mode are set together so that both describe the same
        // direction in every row.
        slider.setHorizontalMode(horizontal);
        slider.setRange(0, maximum);
        slider.resize(horizontal ? length : 30, horizontal ? 30 : length);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // The expected values assume the exact length, so the size the window really got is
        // checked first.
        QCOMPARE(horizontal ? slider.width() : slider.height(), length);
        QSignalSpy clicked(&slider, &TuvoSlider::signal_tuvoSliderClicked);
        const QPoint pos = horizontal ? QPoint(at, 15) : QPoint(15, at);
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, pos);
        // A single press and release emits exactly one click signal carrying the value, and the
        // slider takes that same value.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), expected);
        QCOMPARE(slider.value(), expected);
    }

    // No size to divide by: the press is left to the slider itself.
    void zeroSizeDoesNotDivide()
    {
        TuvoSlider slider(nullptr);
        slider.setRange(0, 100);
        slider.setValue(40);
        slider.setHorizontalMode(true);
        slider.resize(0, 0);
        // With no width or height, valueAt returns 0 rather than dividing by the size.
        QCOMPARE(slider.valueAt(QPoint(0, 0)), 0);
        QSignalSpy clicked(&slider, &TuvoSlider::signal_tuvoSliderClicked);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The event is sent directly because this zero-size slider is never shown.
        QApplication::sendEvent(&slider, &press);
        QCOMPARE(clicked.size(), 0);
        QCOMPARE(slider.value(), 40);
    }

    void volumeWidgetStartsSilentAndReportsChanges()
    {
        // The volume passed to the constructor is set without emitting a change signal, as the
        // zero count below confirms.
        TuvoVolumeWidget volume(37, nullptr);
        QSignalSpy changes(&volume, &TuvoVolumeWidget::signal_volumeChange);
        QCOMPARE(volume.volumeSlider()->value(), 37);
        QCOMPARE(volume.volumeSlider()->orientation(), Qt::Vertical);
        QCOMPARE(changes.size(), 0);
        volume.show();
        QVERIFY(QTest::qWaitForWindowExposed(&volume));
        TuvoSlider* slider = volume.volumeSlider();
        const QPoint top(slider->width() / 2, 0);
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, top);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, top);
        // A press on the top row gives the maximum, 100. Between one and three change signals are
        // accepted, and the last one must carry 100.
        QVERIFY(changes.size() >= 1 && changes.size() <= 3);
        QCOMPARE(changes.last().at(0).toInt(), 100);
        changes.clear();
        // One step down from 100 emits exactly one change, to 99.
        QTest::keyClick(slider, Qt::Key_Down);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().at(0).toInt(), 99);
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoSlider)
#include "tst_TuvoSlider.moc"
