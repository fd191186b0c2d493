#pragma once

#include <QSize>
#include <QString>

class PictureSampler;
class QIODevice;

// The first frame of a GIF, decoded a row at a time with giflib into a sampler: only a row, giflib's
// LZW tables and colour maps (about 25 KiB, whatever the picture) and the sampler's grid are
// held, where a whole-picture decoder holds four bytes a pixel of the logical screen. Pixels
// outside the frame stay transparent, as do the transparent index and indices beyond the colour
// table. No more of the device is read than the largest picture download, nor of a frame's codes
// more than a clear code for every 64 of its pixels: giflib empties its table at each, where
// encoders send one every few thousand codes.
class GifRowReader
{
public:
    // The logical screen's size, a side it leaves at 0 taken from the first frame's extent; invalid
    // when the header or the first frame's descriptor, its colours or its code size cannot be read.
    static QSize size(QIODevice* device);
    // False (why in *error) when it is no GIF, a frame is larger than kMaxImagePixels, or not a
    // single row of the first frame decodes. A frame that breaks off keeps the whole rows it had.
    static bool read(QIODevice* device, PictureSampler* sampler, QString* error);
};
