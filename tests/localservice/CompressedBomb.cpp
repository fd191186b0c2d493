#include "CompressedBomb.h"

#include <algorithm>
#include <zlib.h>

namespace {
// What deflate gives for in with flush, all of it.
QByteArray deflated(z_stream* stream, const QByteArray& in, int flush)
{
    QByteArray out;
    char buffer[64 * 1024];
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream->avail_in = uInt(in.size());
    int result = Z_OK;
    do {
        stream->next_out = reinterpret_cast<Bytef*>(buffer);
        stream->avail_out = sizeof(buffer);
        result = deflate(stream, flush);
        out.append(buffer, int(sizeof(buffer) - stream->avail_out));
    } while (stream->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return out;
}

void putLittleEndian(QByteArray* out, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        (*out)[at + i] = char(value >> (8 * i));
    }
}

void putBigEndian(QByteArray* out, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        (*out)[at + i] = char(value >> (8 * (3 - i)));
    }
}
} // namespace

CompressedBomb::CompressedBomb(const QByteArray& coding, qint64 inflatedBytes)
{
    const bool gzip = coding != "deflate";
    const qint64 blocks = std::max<qint64>(1, inflatedBytes / kBlockBytes);
    _units = (blocks - 1) / kUnitBlocks;
    const QByteArray zeros(int(kBlockBytes), '\0');

    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    // After a full flush the compressor starts afresh: every block compresses the same from here.
    _head = deflated(&stream, zeros, Z_FULL_FLUSH);
    _unit = deflated(&stream, zeros, Z_FULL_FLUSH).repeated(kUnitBlocks);
    _tail = deflated(&stream, QByteArray(), Z_FINISH);
    deflateEnd(&stream);

    // The trailer compressed above counts two blocks; the stream holds 1 + units x kUnitBlocks.
    const qint64 all = 1 + _units * kUnitBlocks;
    const auto* data = reinterpret_cast<const Bytef*>(zeros.constData());
    if (gzip) {
        const uLong one = crc32(0L, data, uInt(zeros.size()));
        uLong crc = one;
        for (qint64 i = 1; i < all; ++i) {
            crc = crc32_combine(crc, one, z_off_t(kBlockBytes));
        }
        putLittleEndian(&_tail, _tail.size() - 8, quint32(crc));
        putLittleEndian(&_tail, _tail.size() - 4, quint32(quint64(all * kBlockBytes)));
    } else {
        const uLong one = adler32(1L, data, uInt(zeros.size()));
        uLong adler = one;
        for (qint64 i = 1; i < all; ++i) {
            adler = adler32_combine(adler, one, z_off_t(kBlockBytes));
        }
        putBigEndian(&_tail, _tail.size() - 4, quint32(adler));
    }
}

qint64 CompressedBomb::wireBytes() const
{
    return _head.size() + _units * _unit.size() + _tail.size();
}

qint64 CompressedBomb::inflatedBytes() const
{
    return (1 + _units * kUnitBlocks) * kBlockBytes;
}
