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

// Reads a picture file from outside (a download, or a file our own code names) in the formats the
// service sends, and in no other: PNG, JPEG, GIF (its first frame) and BMP, told by the file's
// first bytes, never by its name. No other image reader installed on the machine (ICO, SVG, XPM,
// PPM, ...) ever sees the file. A file larger than any picture download, or a picture above
// kMaxImagePixels or kMaxImageSide, is refused from its header.
//
// What is decoded is decoded at the size it is shown at: PNG and GIF a row at a time into a grid
// of that size, JPEG by its decoder's own clipping and scaling. BMP, whose reader can neither,
// comes whole at its own depth, which its file's bound keeps to 16 MiB, and is sampled from there.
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
