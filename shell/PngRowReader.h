#pragma once

#include <QString>

class PictureSampler;
class QIODevice;

// Decodes a PNG a row at a time with libpng and hands each row to the sampler, so only a row and
// the sampler's grid are ever held, whatever the picture's size, bit depth or interlacing. Every
// colour type comes out as 8-bit ARGB (palette and grey expanded, 16 bits cut to 8, tRNS as
// alpha). Ancillary chunks are skipped unread: text and colour profiles cost nothing.
class PngRowReader
{
public:
    // The whole picture; false (why in *error) when it is not a PNG, is larger than kMaxImagePixels
    // or kMaxImageSide, or breaks off before its last row.
    static bool read(QIODevice* device, PictureSampler* sampler, QString* error);
};
