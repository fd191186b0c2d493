#include "DemoHugePictures.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Deflate's bit order: fields from the least significant bit up, Huffman codes from their top bit.
class BitWriter
{
public:
    explicit BitWriter(QByteArray* out) : _out(out) {}

    void bits(quint32 value, int count)
    {
        _acc |= value << _count;
        _count += count;
        while (_count >= 8) {
            _out->append(char(_acc & 0xff));
            _acc >>= 8;
            _count -= 8;
        }
    }

    void code(quint32 value, int length)
    {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i) {
            reversed |= ((value >> i) & 1u) << (length - 1 - i);
        }
        bits(reversed, length);
    }

    void flush()
    {
        if (_count > 0) {
            _out->append(char(_acc & 0xff));
        }
        _acc = 0;
        _count = 0;
    }

private:
    QByteArray* _out;
    quint32 _acc = 0;
    int _count = 0;
};

// A zlib stream of count zero bytes: one fixed-Huffman block, a literal 0, then back-references
// of the longest length at distance 1.
QByteArray zerosDeflated(qint64 count)
{
    QByteArray out("\x78\x01", 2);
    BitWriter writer(&out);
    writer.bits(1, 1);                // last block
    writer.bits(1, 2);                // fixed Huffman codes
    const quint32 literalZero = 0x30; // literals 0..143: 8 bits from 0x30
    const quint32 length258 = 0xc5;   // symbol 285: 8 bits, 0xc0 + 5
    writer.code(literalZero, 8);
    qint64 left = count - 1;
    for (; left >= 258; left -= 258) {
        writer.code(length258, 8);
        writer.code(0, 5); // distance 1
    }
    for (; left > 0; --left) {
        writer.code(literalZero, 8);
    }
    writer.code(0, 7); // end of block: symbol 256
    writer.flush();
    // Adler-32 of zeros: a stays 1, b adds 1 a byte.
    const quint32 adler = (quint32(count % 65521) << 16) | 1u;
    char tail[4];
    qToBigEndian(adler, tail);
    out.append(tail, 4);
    return out;
}

quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : data) {
        c = table[(c ^ quint8(byte)) & 0xffu] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

void appendChunk(QByteArray* png, const char* type, const QByteArray& data)
{
    char number[4];
    qToBigEndian(quint32(data.size()), number);
    png->append(number, 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    png->append(typed);
    qToBigEndian(crc32(typed), number);
    png->append(number, 4);
}

// The bytes of the rows of a width x height picture of bitsPerPixel, each with its filter byte:
// in Adam7's seven passes (each a smaller picture of its own) when interlaced.
qint64 rowBytes(qint64 width, qint64 height, int bitsPerPixel, bool interlaced)
{
    const auto rows = [bitsPerPixel](qint64 w, qint64 h) {
        return w > 0 && h > 0 ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0;
    };
    if (!interlaced) {
        return rows(width, height);
    }
    static const int startColumn[] = {0, 4, 0, 2, 0, 1, 0};
    static const int startRow[] = {0, 0, 4, 0, 2, 0, 1};
    static const int columnStep[] = {8, 8, 4, 4, 2, 2, 1};
    static const int rowStep[] = {8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        total += rows((width - startColumn[pass] + columnStep[pass] - 1) / columnStep[pass],
                      (height - startRow[pass] + rowStep[pass] - 1) / rowStep[pass]);
    }
    return total;
}

void appendLittle16(QByteArray* out, int value)
{
    out->append(char(value & 0xff));
    out->append(char((value >> 8) & 0xff));
}

void appendLittle32(QByteArray* out, quint32 value)
{
    appendLittle16(out, int(value & 0xffff));
    appendLittle16(out, int(value >> 16));
}

// Codes of width bits, least significant bit first, cut into GIF's sub-blocks.
class CodeWriter
{
public:
    void put(int code, int width)
    {
        _acc |= quint32(code) << _bits;
        _bits += width;
        while (_bits >= 8) {
            _codes.append(char(_acc & 0xff));
            _acc >>= 8;
            _bits -= 8;
        }
    }
    QByteArray blocks()
    {
        if (_bits > 0) {
            _codes.append(char(_acc & 0xff));
            _acc = 0;
            _bits = 0;
        }
        QByteArray out;
        for (int at = 0; at < _codes.size(); at += 255) {
            const QByteArray block = _codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append('\0');
        return out;
    }

private:
    QByteArray _codes;
    quint32 _acc = 0;
    int _bits = 0;
};

// LZW codes of count zero indices (8-bit codes): the run takes codes of length 1, 2, 3, ... until
// the table is full, then starts again after a clear code.
QByteArray zerosLzw(qint64 count)
{
    const int clear = 256;
    CodeWriter out;
    int size = 9;
    int next = clear + 2;
    out.put(clear, size);
    qint64 run = 1; // the length the next code covers: 1 is the literal, n is code clear + n
    for (qint64 left = count; left > 0;) {
        const qint64 take = std::min(run, left);
        out.put(take == 1 ? 0 : clear + int(take), size);
        left -= take;
        if (next < 4096) {
            ++next; // the entry one longer than the code just sent
            if (next > (1 << size) && size < 12) {
                ++size;
            }
            ++run;
        } else {
            out.put(clear, size);
            size = 9;
            next = clear + 2;
            run = 1;
        }
    }
    out.put(clear + 1, size);
    return out.blocks();
}

// Plain LZW of 8-bit indices as GIF encoders write it: the table restarts with a clear code once
// full.
QByteArray lzw(const QByteArray& indices)
{
    const int clear = 256;
    std::vector<quint16> table(size_t(4096) * 256, 0);
    CodeWriter out;
    int size = 9;
    int next = clear + 2;
    out.put(clear, size);
    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int c = quint8(indices.at(i));
        const quint16 found = table[size_t(prefix) * 256 + size_t(c)];
        if (found != 0) {
            prefix = found;
            continue;
        }
        out.put(prefix, size);
        if (next < 4096) {
            table[size_t(prefix) * 256 + size_t(c)] = quint16(next++);
            if (next > (1 << size) && size < 12) {
                ++size;
            }
        } else {
            out.put(clear, size);
            std::fill(table.begin(), table.end(), 0);
            size = 9;
            next = clear + 2;
        }
        prefix = c;
    }
    out.put(prefix, size);
    out.put(clear + 1, size);
    return out.blocks();
}

// 8-bit indices as 9-bit codes of their own, a clear code after every perClear of them (at most
// 254, which keeps the table below 512 codes).
QByteArray literalLzw(const QByteArray& indices, int perClear)
{
    const int clear = 256;
    CodeWriter out;
    out.put(clear, 9);
    for (int i = 0; i < indices.size(); ++i) {
        if (i > 0 && i % perClear == 0) {
            out.put(clear, 9);
        }
        out.put(quint8(indices.at(i)), 9);
    }
    out.put(clear + 1, 9);
    return out.blocks();
}

QByteArray pngHead(int width, int height, int depth, int colourType, bool interlaced)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = interlaced ? 1 : 0; // deflate and no filter method: both 0
    appendChunk(&png, "IHDR", header);
    return png;
}

} // namespace

QByteArray DemoHugePictures::blackPng(int width, int height)
{
    return zeroPng(width, height, Png::Grey8);
}

QByteArray DemoHugePictures::zeroPng(int width, int height, Png kind, bool interlaced)
{
    // Depth, colour type and bits a pixel.
    const int depth = kind == Png::Rgba16 ? 16 : 8;
    const int colourType = kind == Png::Grey8 ? 0 : kind == Png::Rgb8 ? 2 : kind == Png::Rgba16 ? 6 : 3;
    const int bitsPerPixel = kind == Png::Rgb8 ? 24 : kind == Png::Rgba16 ? 64 : 8;
    QByteArray png = pngHead(width, height, depth, colourType, interlaced);
    if (kind == Png::Palette8) {
        appendChunk(&png, "PLTE", QByteArray("\xff\x00\x00\x00\x00\xff", 6));
    }
    // Every row's filter byte is 0 (none) too.
    appendChunk(&png, "IDAT", zerosDeflated(rowBytes(width, height, bitsPerPixel, interlaced)));
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

QByteArray DemoHugePictures::rgbPng(const QImage& picture, bool interlaced)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray rows;
    const auto appendRows = [&](int x0, int y0, int dx, int dy) {
        for (int y = y0; y < rgb.height(); y += dy) {
            if (x0 >= rgb.width()) {
                return;
            }
            rows.append('\0');
            for (int x = x0; x < rgb.width(); x += dx) {
                const QRgb pixel = rgb.pixel(x, y);
                rows.append(char(qRed(pixel)));
                rows.append(char(qGreen(pixel)));
                rows.append(char(qBlue(pixel)));
            }
        }
    };
    if (interlaced) {
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            appendRows(pass[0], pass[1], pass[2], pass[3]);
        }
    } else {
        appendRows(0, 0, 1, 1);
    }
    QByteArray png = pngHead(rgb.width(), rgb.height(), 8, 2, interlaced);
    appendChunk(&png, "IDAT", qCompress(rows).mid(4)); // without Qt's length in front: zlib data
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

QByteArray DemoHugePictures::gif(const QImage& indexed, const GifLayout& layout)
{
    const QSize screen = layout.screen.isEmpty() ? indexed.size() : layout.screen;
    QVector<QRgb> colours = indexed.colorTable();
    colours.resize(256);
    QByteArray table;
    for (const QRgb colour : qAsConst(colours)) {
        table.append(char(qRed(colour)));
        table.append(char(qGreen(colour)));
        table.append(char(qBlue(colour)));
    }
    QByteArray gif("GIF89a");
    appendLittle16(&gif, screen.width());
    appendLittle16(&gif, screen.height());
    gif.append(layout.localTable ? "\x70\x00\x00" : "\xf7\x00\x00", 3);
    if (!layout.localTable) {
        gif.append(table);
    }
    if (layout.transparent >= 0) {
        gif.append("\x21\xf9\x04\x01\x00\x00", 6);
        gif.append(char(layout.transparent));
        gif.append('\0');
    }
    gif.append("\x21\xfe\x04note\x00", 8); // a comment, which readers skip
    gif.append(char(0x2c));
    appendLittle16(&gif, layout.offset.x());
    appendLittle16(&gif, layout.offset.y());
    appendLittle16(&gif, indexed.width());
    appendLittle16(&gif, indexed.height());
    gif.append(char((layout.localTable ? 0x87 : 0) | (layout.interlaced ? 0x40 : 0)));
    if (layout.localTable) {
        gif.append(table);
    }
    QByteArray indices;
    const auto appendRow = [&](int y) {
        indices.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
    };
    if (layout.interlaced) {
        static const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
        for (const auto& pass : passes) {
            for (int y = pass[0]; y < indexed.height(); y += pass[1]) {
                appendRow(y);
            }
        }
    } else {
        for (int y = 0; y < indexed.height(); ++y) {
            appendRow(y);
        }
    }
    gif.append(char(8));
    gif.append(layout.literalsPerClear > 0 ? literalLzw(indices, std::min(layout.literalsPerClear, 254))
                                           : lzw(indices));
    gif.append(char(0x3b));
    return gif;
}

QByteArray DemoHugePictures::clearCodesGif(int width, int height, qint64 bytes)
{
    QByteArray gif = zeroGif(width, height);
    // Header, colours and descriptor up to the code size; the codes follow.
    gif.truncate(13 + 256 * 3 + 10 + 1);
    CodeWriter codes;
    const qint64 codeBytes = std::max<qint64>(0, bytes - gif.size() - 2) * 255 / 256;
    for (qint64 bits = 0; bits + 9 <= codeBytes * 8; bits += 9) {
        codes.put(256, 9);
    }
    gif.append(codes.blocks());
    gif.append(char(0x3b));
    return gif;
}

QByteArray DemoHugePictures::zeroGif(int width, int height)
{
    QByteArray gif("GIF89a");
    appendLittle16(&gif, width);
    appendLittle16(&gif, height);
    gif.append("\xf7\x00\x00", 3); // a table of 256 colours; background 0, no aspect ratio
    QByteArray colours(256 * 3, '\0');
    colours[1] = char(0xff); // colour 0: green
    gif.append(colours);
    gif.append(char(0x2c));
    appendLittle16(&gif, 0);
    appendLittle16(&gif, 0);
    appendLittle16(&gif, width);
    appendLittle16(&gif, height);
    gif.append('\0'); // no table of its own, not interlaced
    gif.append(char(8));
    gif.append(zerosLzw(qint64(width) * height));
    gif.append(char(0x3b));
    return gif;
}

QByteArray DemoHugePictures::zeroBmp(int width, int height)
{
    // Each row: runs of up to 255 pixels of colour 0, then end of line; end of bitmap at the end.
    QByteArray row;
    for (int left = width; left > 0; left -= 255) {
        row.append(char(std::min(left, 255)));
        row.append('\0');
    }
    row.append("\0\0", 2);
    QByteArray pixels = row.repeated(height);
    pixels.append("\0\1", 2);
    QByteArray colours(256 * 4, '\0');
    colours[0] = char(0xff); // colour 0: blue (stored blue, green, red, 0)
    const quint32 offset = 14 + 40 + quint32(colours.size());
    QByteArray bmp("BM");
    appendLittle32(&bmp, offset + quint32(pixels.size()));
    appendLittle32(&bmp, 0);
    appendLittle32(&bmp, offset);
    appendLittle32(&bmp, 40);
    appendLittle32(&bmp, quint32(width));
    appendLittle32(&bmp, quint32(height));
    appendLittle16(&bmp, 1);
    appendLittle16(&bmp, 8);
    appendLittle32(&bmp, 1); // RLE8
    appendLittle32(&bmp, quint32(pixels.size()));
    appendLittle32(&bmp, 2835);
    appendLittle32(&bmp, 2835);
    appendLittle32(&bmp, 256);
    appendLittle32(&bmp, 0);
    return bmp + colours + pixels;
}

QByteArray DemoHugePictures::brokenPng(int width, int height, qint64 bytes)
{
    QByteArray png = pngHead(width, height, 8, 2, false);
    QByteArray noise(int(std::max<qint64>(0, bytes - png.size() - 12 - 12)), '\0');
    QRandomGenerator generator(width ^ height);
    for (int i = 0; i + 4 <= noise.size(); i += 4) {
        qToLittleEndian(generator.generate(), noise.data() + i);
    }
    appendChunk(&png, "IDAT", noise);
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

QByteArray DemoHugePictures::paddedPng(const QByteArray& png, qint64 bytes)
{
    // After the header: the chunk may go anywhere before the end chunk.
    const int afterHeader = 8 + 25;
    QByteArray padded = png.left(afterHeader);
    appendChunk(&padded, "ruBb", QByteArray(int(std::max<qint64>(0, bytes - png.size() - 12)), 'x'));
    return padded + png.mid(afterHeader);
}
