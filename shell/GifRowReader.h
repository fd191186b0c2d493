#pragma once

#include <QSize>
#include <QString>

class PictureSampler;
class QIODevice;

// The first frame of a GIF, decoded a row at a time into a sampler: only a row, the LZW tables and
// the sampler's grid are held, where a whole-picture decoder holds four bytes a pixel of the
// logical screen. Pixels outside the frame stay transparent, as do the transparent index and
// indices beyond the colour table.
class GifRowReader
{
public:
    // The logical screen's size, a side it leaves at 0 taken from the first frame's extent; invalid
    // when the header or the first frame's descriptor cannot be read.
    static QSize size(QIODevice* device);
    // False (why in *error) when it is no GIF, a frame is larger than kMaxImagePixels, or not a
    // single pixel of the first frame decodes. A frame that breaks off keeps the rows it had.
    static bool read(QIODevice* device, PictureSampler* sampler, QString* error);
};
