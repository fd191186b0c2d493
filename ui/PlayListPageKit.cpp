/*
 * Builds the widgets and values that the play-list pages share, so each page and each row is made
 * the same way. Rows call showPlayingMark whenever the playing id may have changed. Pages pass
 * rowHeight to rowsNearView to learn which rows need widgets, and the same scaled height serves as
 * each item's size hint. That shared height is what lets rowsNearView turn a pixel scroll position
 * into a row index.
 */
#include "ui/PlayListPageKit.h"

#include "shell/BaseWidget.h"
#include "shell/ClickedLabel.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

namespace {
const char kScrollBarStyle[] =
    "QScrollBar:vertical{        width:8px;        background:rgb(0,0,0,0%);        margin:0px,0px,0px,0px;  "
    "      padding-top:12px;        padding-bottom:12px;        }"
    "        QScrollBar::handle:vertical{        width:8px;        background:rgb(0,0,0,25%);        "
    "border-radius:4px;        min-height:20px;        }"
    "        QScrollBar::handle:vertical:hover{        width:9px;        background:rgb(0,0,0,50%);        "
    "border-radius:4px;        min-height:20;        }"
    "        QScrollBar::add-line:vertical{        height:12px;        width:10px;        "
    "border-image:url(:/selectfile/scroll/3.png);        subcontrol-position:bottom;        }"
    "        QScrollBar::sub-line:vertical{        height:12px;        width:10px;        "
    "border-image:url(:/selectfile/scroll/1.png);        subcontrol-position:top;        }"
    "        QScrollBar::add-line:vertical:hover{        height:12px;        width:10px;        "
    "border-image:url(:/selectfile/scroll/4.png);        subcontrol-position:bottom;        }"
    "        QScrollBar::sub-line:vertical:hover{        height:12px;        width:10px;        "
    "border-image:url(:/selectfile/scroll/2.png);        subcontrol-position:top;        }"
    "        QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{                                    "
    "                           background:rgb(0,0,0,10%);border-radius:4px;}";
// In unscaled units; rowHeight scales it through the page's BaseWidget.
const int kRowHeight = 40;
} // namespace

namespace PlayListPageKit {

QFont font(int pointSize)
{
    return QFont(QString::fromUtf8("微软雅黑"), pointSize, QFont::Thin, false);
}

QString scrollBarStyle()
{
    return QString::fromLatin1(kScrollBarStyle);
}

QListWidget* makeList(QWidget* page)
{
    auto* list = new QListWidget(page);
    auto* scrollBar = new QScrollBar(Qt::Vertical, list);
    scrollBar->setStyleSheet(scrollBarStyle());
    list->setVerticalScrollBar(scrollBar);
    list->setFrameShape(QFrame::NoFrame);
    list->setVisible(true);
    return list;
}

void paintBackground(QWidget* page, const QPixmap& background)
{
    QPainter painter(page);
    painter.drawPixmap(QRect(0, 0, page->width(), page->height()), background);
}

void showPlayingMark(const BaseWidget* row, ClickedLabel* mark, QWidget* nameLabel, QWidget* lengthLabel,
                     bool playing)
{
    // The playing row's name and length turn darker; other rows go back to the colour they were
    // built with.
    const QString colour = playing ? QStringLiteral("color:#666666;") : QStringLiteral("color:#999999;");
    nameLabel->setStyleSheet(colour);
    lengthLabel->setStyleSheet(colour);
    const int h = row->height();
    // Playing shows a 15 by 15 picture near the left edge; otherwise a 4 by 4 dot sits further
    // right, both placed about the middle of the row height, in unscaled units.
    if (playing) {
        mark->setGeometry(row->scaledRound(4), (h - row->scaledFloor(14)) / 2, row->scaledRound(15),
                          row->scaledFloor(15));
        mark->setPixmap(QPixmap(QStringLiteral(":/images/playing.png")));
    } else {
        mark->setPixmap(QPixmap(QStringLiteral(":/images/point1.png")));
        mark->setGeometry(row->scaledRound(10), (h - row->scaledFloor(4)) / 2, row->scaledRound(4),
                          row->scaledFloor(4));
    }
}

QPushButton* pictureButton(QWidget* parent, const char* normal, const char* hover, const char* pressed)
{
    auto* button = new QPushButton(parent);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/images/%1.png);background-repeat:no-repeat;}"
                       "QPushButton:hover{border-image: url(:/images/%2.png);}"
                       "QPushButton:pressed{border-image: url(:/images/%3.png);}")
            .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed)));
    return button;
}

QLabel* lengthLabel(QWidget* row, const QString& len)
{
    auto* label = new QLabel(len, row);
    // Plain text, so a length string is never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(8));
    return label;
}

QLabel* separator(QWidget* row)
{
    auto* line = new QLabel(row);
    line->setStyleSheet(
        QStringLiteral("QLabel{border-image: url(:/images/line3.png);                          "
                       "background-repeat:no-repeat;}"));
    return line;
}

int rowHeight(const BaseWidget* scale)
{
    return scale->scaledFloor(kRowHeight);
}

RowRange rowsNearView(const QListWidget* list, int rowHeight)
{
    const int count = list->count();
    // A height below 1 is taken as 1, so the divisions below never divide by zero.
    const int height = qMax(1, rowHeight);
    // The number of rows that fit in the taller of the list and its viewport, plus one for a
    // partly shown row.
    const int shown = qMax(list->height(), list->viewport()->height()) / height + 1;
    const int position = list->verticalScrollBar()->value();
    const int first =
        list->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? position : position / height;
    // Example: a list 400 px tall with rows of 40 and a per-pixel value of 800 gives shown = 11
    // and first = 20, so [9, 42); clamping to [0, count] makes that [9, 30) for 30 rows.
    return RowRange{qBound(0, first - shown, count), qBound(0, first + 2 * shown, count)};
}

} // namespace PlayListPageKit
