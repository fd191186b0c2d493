#pragma once

#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

// Pictures come from outside: one with more pixels than this (4096 x 4096, any shape) is never
// decoded and counts as a picture that does not load. Its header alone tells.
constexpr qint64 kMaxImagePixels = qint64(4096) * 4096;
// Nor one with a longer side (GIF's and JPEG's own limit): a PNG decoder holds a few rows, eight
// bytes a pixel each, which at 16,777,216 x 1 would be hundreds of MiB.
constexpr int kMaxImageSide = 65535;
// Nor a BMP whose whole image, as Qt's reader makes it at its depth (32 bits a pixel for 16, 24
// and 32-bit files, 8 for 4 and 8-bit, 1 for 1-bit), would take more than this.
constexpr qint64 kMaxWholeImageBytes = qint64(16) * 1024 * 1024;

// Reads a picture file from outside (a download, or a file our own code names) in the formats the
// service sends, and in no other: PNG, JPEG, GIF (its first frame) and BMP, told by the file's
// first bytes, never by its name. No other image reader installed on the machine (ICO, SVG, XPM,
// PPM, ...) ever sees the file. A file larger than any picture download, a picture above
// kMaxImagePixels or kMaxImageSide, or a BMP above kMaxWholeImageBytes, is refused from its header.
//
// What is decoded is decoded at the size it is shown at: PNG and GIF a row at a time into a grid
// of that size, JPEG by its decoder's own clipping and scaling. BMP, whose reader can neither,
// comes whole at its own depth, at most kMaxWholeImageBytes, and is sampled from there.
// Main thread or any one thread at a time; one reader per file.
class PictureReader
{
public:
    enum class Format
    {
        None,
        Png,
        Jpeg,
        Gif,
        Bmp,
    };

    explicit PictureReader(const QString& path);

    Format format() const { return _format; }
    // From the header; invalid unless the picture may be decoded.
    QSize size() const { return _size; }
    bool canRead() const { return _size.isValid(); }
    // The region of the picture (clipped to it) at target's size: the same pixels stretched to
    // fill it. Null when it does not decode.
    QImage read(const QRect& region, const QSize& target);
    QString errorString() const { return _error; }

private:
    void readHeader();
    QImage readWhole(const QByteArray& qtFormat, const QRect& region, const QSize& target);

    QFile _file;
    Format _format = Format::None;
    QSize _size;
    QString _error;
};
