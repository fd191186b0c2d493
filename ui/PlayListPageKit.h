#pragma once

#include <QFont>
#include <QString>

class BaseWidget;
class ClickedLabel;
class QLabel;
class QListWidget;
class QPushButton;
class QPixmap;
class QWidget;

// What the three pages of the play-list pop-up share: fonts, the list with its scroll bar, the
// background and the playing mark of a row. GUI thread only.
namespace PlayListPageKit {

// The page fonts: the family, the point size, the thinnest weight, not italic.
QFont font(int pointSize);
// The one scroll-bar style of the three lists (1336 characters).
QString scrollBarStyle();
// A frameless list with its own vertical scroll bar in that style, child of page, visible.
QListWidget* makeList(QWidget* page);
void paintBackground(QWidget* page, const QPixmap& background);
// Restyles a row for the playing id: the mark, the name and the length label.
void showPlayingMark(const BaseWidget* row, ClickedLabel* mark, QWidget* nameLabel, QWidget* lengthLabel,
                     bool playing);
// A button showing the three pictures ":/images/NAME.png" for normal, hover and pressed.
QPushButton* pictureButton(QWidget* parent, const char* normal, const char* hover, const char* pressed);
// A row's length text and its separator line below the row.
QLabel* lengthLabel(QWidget* row, const QString& len);
QLabel* separator(QWidget* row);
// The row height of all three lists.
int rowHeight(const BaseWidget* scale);

// Rows [from, to) of a list of rows of one height: those in view and one screen above and below.
struct RowRange
{
    int from = 0;
    int to = 0;
};
RowRange rowsNearView(const QListWidget* list, int rowHeight);

} // namespace PlayListPageKit
