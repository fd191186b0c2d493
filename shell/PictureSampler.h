#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QtGlobal>

// Turns a region of a picture, handed over a row (or part of a row) at a time in any order, into
// an image of the size it is shown at without ever holding the picture: each cell of a grid no
// larger than the region is the average of the source pixels that fall into it, from at most
// kRowsPerCell of its rows, spread over it (a cell of a 4096-pixel picture shown at 40 stands for
// a hundred rows). The readers of the picture formats feed it as they decode and skip what it does
// not want; only the grid is kept (20 bytes a cell). Sums fit in 32 bits because no picture above
// kMaxImagePixels is decoded. Not thread-safe.
class PictureSampler
{
public:
    // region: the part of the picture (of size source) wanted, clipped to it; target: the size of
    // the result. An empty region or target gives a sampler that wants nothing.
    PictureSampler(const QSize& source, const QRect& region, const QSize& target);

    static constexpr int kRowsPerCell = 4;

    const QRect& region() const { return _region; }
    // Whether the pixels of row y are taken; no row below the region's bottom is.
    bool wantsRow(int y) const;
    // count pixels of row y (non-premultiplied ARGB), the first at column x0 and each next step
    // columns further (an interlaced pass hands every eighth pixel, say).
    void addPixels(int y, int x0, int step, const QRgb* pixels, int count);
    void addRow(int y, const QRgb* pixels) { addPixels(y, 0, 1, pixels, _sourceWidth); }
    // The target-sized image (ARGB32); cells that no pixel reached are transparent. Null for a
    // sampler that wants nothing.
    QImage image() const;

private:
    struct Cell
    {
        quint32 a = 0;
        quint32 r = 0;
        quint32 g = 0;
        quint32 b = 0;
        quint32 count = 0;
    };

    QRect _region;
    QSize _target;
    QSize _grid;
    int _sourceWidth = 0;
    QVector<Cell> _cells;
};
