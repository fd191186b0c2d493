#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// The centre of source, scaled to cover width x height: exactly width x height for any shape.
QPixmap centerCrop(const QPixmap& source, int width, int height);
// Writes the picture into section of the widget's style sheet: a resource path (":/...") as it
// is, a file as its crop to the widget's present size, kept beside it as PNG and reused. False,
// and the sheet unchanged, when nothing was written (no widget, no section, a widget of zero
// size, a file that does not load or a crop that cannot be saved).
bool setWidgetImage(QWidget* widget, const QString& section, const QString& imagePath, bool background);
