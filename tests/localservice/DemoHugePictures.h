#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

// Pictures of any size for hostile answers, written without ever holding their pixels: every
// pixel is 0, the pixel data one run of zero bytes, compressed as deflate back-references (13 bits
// per 258 bytes) or as the LZW codes of a run. A 20000 x 20000 grey PNG is about 2.5 MB and costs
// about that to make.
class DemoHugePictures
{
public:
    // How a PNG stores its pixels, and what 0 shows: black (grey, RGB), transparent black (16-bit
    // RGBA), or the first palette colour (palette: red).
    enum class Png
    {
        Grey8,
        Rgb8,
        Rgba16,
        Palette8,
    };
    static QByteArray blackPng(int width, int height);
    static QByteArray zeroPng(int width, int height, Png kind, bool interlaced = false);
    // Every pixel the first colour of its table, green.
    static QByteArray zeroGif(int width, int height);
    // RLE8-coded, every pixel the first colour of its table, blue.
    static QByteArray zeroBmp(int width, int height);
    // bytes long in all: a PNG of width x height whose pixel data is noise that does not inflate.
    static QByteArray brokenPng(int width, int height, qint64 bytes);
    // A small picture (a PNG) padded to bytes with a private chunk that readers skip.
    static QByteArray paddedPng(const QByteArray& png, qint64 bytes);

    // Small pictures of real content in what Qt does not write: an 8-bit RGB PNG, its rows in
    // Adam7's seven passes when interlaced, and GIFs.
    static QByteArray rgbPng(const QImage& picture, bool interlaced);
    struct GifLayout
    {
        QSize screen;            // empty: the frame's size
        QPoint offset;           // of the frame on the screen
        bool interlaced = false; // rows in GIF's four passes
        int transparent = -1;    // the transparent index, -1 for none
        bool localTable = false; // the colours in the frame's own table, not the global one
        // Above 0: every index a code of its own, a clear code after this many, as encoders that
        // do not compress write them; 0: compressed, a clear code when the table is full.
        int literalsPerClear = 0;
    };
    // The first frame an 8-bit indexed picture, its colour table the picture's (up to 256).
    static QByteArray gif(const QImage& indexed, const GifLayout& layout);
    // bytes long in all: a GIF of width x height whose codes are clear codes only.
    static QByteArray clearCodesGif(int width, int height, qint64 bytes);
};
