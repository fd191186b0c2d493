/*
 * Checks ClickedLabel: a picture is painted clipped to a circle as tall as the label at its left
 * edge, text paints pixel for pixel like a QLabel, and releasing any mouse button, not pressing
 * it, emits Clicked with the label itself. Images come from paintOf, which renders the widget
 * alone onto transparency, so unpainted pixels keep alpha 0.
 */
#include "TestMain.h"
#include "shell/ClickedLabel.h"

#include <QPainter>
#include <QSignalSpy>

namespace {
// Paints only the label itself, over transparency.
QImage paintOf(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}
} // namespace

// Lets the mouse button serve as a data column.
Q_DECLARE_METATYPE(Qt::MouseButton)

class tst_ClickedLabel : public QObject
{
    Q_OBJECT
private slots:
    void pictureClippedToCircle();
    void textPaintsAsPlainLabel();
    void releaseEmitsClicked_data();
    void releaseEmitsClicked();
};

void tst_ClickedLabel::pictureClippedToCircle()
{
    // 42 x 32 picture: green left half, blue right half. Drawn over (-1, -1, 42, 32) it maps 1:1,
    // so label column x shows picture column x + 1.
    QPixmap picture(42, 32);
    // Blue everywhere first, then columns 0 to 20 green.
    picture.fill(Qt::blue);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 21, 32, Qt::green);
    }
    ClickedLabel label;
    label.resize(40, 30);
    label.setPixmap(picture);
    const QImage image = paintOf(label);

    // The circle has a diameter of 30 and sits at the left.
    QCOMPARE(image.pixelColor(19, 15), QColor(Qt::green));
    QCOMPARE(image.pixelColor(20, 15), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(27, 15), QColor(Qt::blue));
    // (15, 1) is 14 from the centre, so inside.
    QCOMPARE(image.pixelColor(15, 1), QColor(Qt::green));
    // Outside the circle: the corners and the right part stay unpainted.
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    QCOMPARE(image.pixelColor(1, 28).alpha(), 0);
    // Column 32 lies past the circle's right edge at 30.
    QCOMPARE(image.pixelColor(32, 15).alpha(), 0);
    QCOMPARE(image.pixelColor(38, 15).alpha(), 0);
}

void tst_ClickedLabel::textPaintsAsPlainLabel()
{
    ClickedLabel clicked(QStringLiteral("如何使用铃声？"));
    QLabel plain(QStringLiteral("如何使用铃声？"));
    clicked.resize(120, 24);
    plain.resize(120, 24);
    QCOMPARE(clicked.text(), QStringLiteral("如何使用铃声？"));
    const QImage painted = paintOf(clicked);
    // Equal images: no clipping or other painting applies to text.
    QCOMPARE(painted, paintOf(plain));
    // Something was drawn.
    QImage blank(painted.size(), painted.format());
    blank.fill(Qt::transparent);
    QVERIFY(painted != blank);
}

void tst_ClickedLabel::releaseEmitsClicked_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("withPicture");

    QTest::newRow("left, text") << Qt::LeftButton << false;
    QTest::newRow("right, text") << Qt::RightButton << false;
    QTest::newRow("middle, picture") << Qt::MiddleButton << true;
}

void tst_ClickedLabel::releaseEmitsClicked()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, withPicture);

    ClickedLabel label(QStringLiteral("注销"));
    if (withPicture) {
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        label.setPixmap(picture);
    }
    label.resize(40, 20);
    QSignalSpy clicked(&label, &ClickedLabel::Clicked);
    QTest::mousePress(&label, button);
    // A press alone emits nothing.
    QCOMPARE(clicked.count(), 0);
    QTest::mouseRelease(&label, button);
    QCOMPARE(clicked.count(), 1);
    // The signal carries the label that was clicked.
    QCOMPARE(clicked.at(0).at(0).value<ClickedLabel*>(), &label);
}

TUVO_TEST_MAIN_GUI(tst_ClickedLabel)
#include "tst_ClickedLabel.moc"
