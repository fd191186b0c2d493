#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QWidget;

// Pictures come from outside: one with more pixels than this (4096 x 4096) is never decoded and
// counts as a picture that does not load. Its header alone tells, so a cached one costs nothing.
constexpr qint64 kMaxImagePixels = qint64(4096) * 4096;

// The centre of source, scaled to cover width x height: exactly width x height for any shape.
QPixmap centerCrop(const QPixmap& source, int width, int height);
// Whether the file holds a picture that may be decoded (only its header is read).
bool isDecodableImage(const QString& path);
// The picture in the file as centerCrop cuts it, decoded no larger than needed; null when it does
// not load or is too large.
QImage readCenterCrop(const QString& path, int width, int height);
// The whole picture in the file stretched to size, decoded at that size; null as above.
QImage readScaledImage(const QString& path, const QSize& size);
// Writes the picture into section of the widget's style sheet: a resource path (":/...") as it
// is, a file as its crop to the widget's present size, kept beside it as PNG and reused. False,
// and the sheet unchanged, when nothing was written (no widget, no section, a widget of zero
// size, a file that does not load or is too large, or a crop that cannot be saved).
bool setWidgetImage(QWidget* widget, const QString& section, const QString& imagePath, bool background);
