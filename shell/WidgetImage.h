#pragma once

#include "shell/PictureReader.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

// The centre of source, scaled to cover width x height: exactly width x height for any shape.
QPixmap centerCrop(const QPixmap& source, int width, int height);
// Whether the file holds a picture that may be decoded (only its header is read).
bool isDecodableImage(const QString& path);
// The picture in the file as centerCrop cuts it, decoded no larger than needed; null when it does
// not load or is too large.
QImage readCenterCrop(const QString& path, int width, int height);
// The whole picture in the file stretched to size, decoded at that size; null as above.
QImage readScaledImage(const QString& path, const QSize& size);

// What became of a binding.
enum class WidgetImageResult
{
    Written,     // the style names the picture
    NoPlace,     // no widget, no section or a widget of zero size: nothing was read
    Undecodable, // the file holds no picture that decodes (or one too large)
    NotSaved,    // the crop could not be written
};
// Writes the picture into section of the widget's style sheet: a resource path (":/...") as it
// is, a file as its crop to the widget's present size, kept beside it as PNG and reused. A crop in
// the picture cache stays there while the widget shows it. Anything but Written leaves the sheet
// unchanged.
WidgetImageResult bindWidgetImage(QWidget* widget, const QString& section, const QString& imagePath,
                                  bool background);
// bindWidgetImage, true when it wrote the style.
bool setWidgetImage(QWidget* widget, const QString& section, const QString& imagePath, bool background);
