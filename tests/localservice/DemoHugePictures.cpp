#include "DemoHugePictures.h"

#include <QtEndian>
#include <array>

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

} // namespace

QByteArray DemoHugePictures::blackPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bits per sample; grey, deflate, no filter method, no interlace: all 0
    appendChunk(&png, "IHDR", header);
    // Each row: filter byte 0 (none), then one zero byte per pixel.
    appendChunk(&png, "IDAT", zerosDeflated(qint64(height) * (qint64(width) + 1)));
    appendChunk(&png, "IEND", QByteArray());
    return png;
}
