#include "shell/GifRowReader.h"

#include "shell/PictureReader.h"
#include "shell/PictureSampler.h"

#include <QIODevice>
#include <QRect>
#include <QVector>
#include <array>

namespace {
constexpr int kMaxCodes = 4096; // 12-bit codes

struct Frame
{
    QSize screen;
    QRect rect;
    bool interlaced = false;
    QVector<QRgb> colours; // 256 entries: a missing or short table leaves transparent black
};

// Little-endian fields and sub-blocks over the device; any short read marks it broken.
class Bytes
{
public:
    explicit Bytes(QIODevice* device) : _device(device) {}

    int byte()
    {
        char c = 0;
        if (!_device->getChar(&c)) {
            _broken = true;
            return -1;
        }
        return quint8(c);
    }
    int word()
    {
        const int low = byte();
        const int high = byte();
        return _broken ? -1 : low | (high << 8);
    }
    void skip(int count)
    {
        for (int i = 0; i < count && !_broken; ++i) {
            byte();
        }
    }
    void skipSubBlocks()
    {
        for (int size = byte(); size > 0 && !_broken; size = byte()) {
            skip(size);
        }
    }
    void readColours(int count, QVector<QRgb>* colours)
    {
        for (int i = 0; i < count && !_broken; ++i) {
            const int r = byte();
            const int g = byte();
            const int b = byte();
            (*colours)[i] = qRgb(r, g, b);
        }
    }
    bool broken() const { return _broken; }

private:
    QIODevice* _device;
    bool _broken = false;
};

// Header, logical screen and global colours, then blocks up to the first image descriptor and
// its own colours. The device is left at the frame's LZW data.
bool readFrame(Bytes* in, Frame* frame, QString* error)
{
    char magic[6];
    for (char& c : magic) {
        c = char(in->byte());
    }
    if (in->broken() || (qstrncmp(magic, "GIF87a", 6) != 0 && qstrncmp(magic, "GIF89a", 6) != 0)) {
        *error = QStringLiteral("not a GIF");
        return false;
    }
    const int screenWidth = in->word(); // one after the other: argument order is not fixed
    const int screenHeight = in->word();
    frame->screen = QSize(screenWidth, screenHeight);
    const int packed = in->byte();
    in->skip(2); // background colour and aspect ratio
    QVector<QRgb> global(256, 0);
    if (packed & 0x80) {
        in->readColours(2 << (packed & 7), &global);
    }
    int transparent = -1;
    for (;;) {
        const int block = in->byte();
        if (in->broken() || block == 0x3b) {
            *error = QStringLiteral("no frame");
            return false;
        }
        if (block == 0x21) {
            const int label = in->byte();
            if (label == 0xf9) {
                const int size = in->byte();
                const int flags = in->byte();
                in->skip(2); // delay
                const int index = in->byte();
                in->skip(size - 4);
                transparent = (flags & 1) ? index : -1;
            }
            in->skipSubBlocks();
        } else if (block == 0x2c) {
            break;
        } else {
            *error = QStringLiteral("unknown block %1").arg(block);
            return false;
        }
    }
    const int left = in->word();
    const int top = in->word();
    const int width = in->word();
    const int height = in->word();
    const int flags = in->byte();
    frame->rect = QRect(left, top, width, height);
    frame->interlaced = (flags & 0x40) != 0;
    frame->colours = global;
    if (flags & 0x80) {
        frame->colours.fill(0);
        in->readColours(2 << (flags & 7), &frame->colours);
    }
    if (transparent >= 0 && transparent < frame->colours.size()) {
        frame->colours[transparent] = 0;
    }
    if (in->broken()) {
        *error = QStringLiteral("the file ends early");
        return false;
    }
    // A screen side left at 0 is the frame's extent.
    if (frame->screen.width() == 0) {
        frame->screen.setWidth(left + width);
    }
    if (frame->screen.height() == 0) {
        frame->screen.setHeight(top + height);
    }
    return true;
}

// Colour indices in decoding order to the sampler, a frame row at a time (interlaced rows in
// their four passes).
class RowSink
{
public:
    RowSink(const Frame& frame, PictureSampler* sampler)
        : _frame(frame), _sampler(sampler), _row(frame.rect.width())
    {}

    void put(int index)
    {
        if (done()) {
            return;
        }
        _row[_x++] = index < _frame.colours.size() ? _frame.colours.at(index) : 0u;
        if (_x == _row.size()) {
            flush();
        }
    }
    // What a frame that breaks off has of its current row.
    void flush()
    {
        if (_x > 0 && !done()) {
            _sampler->addPixels(_frame.rect.top() + _y, _frame.rect.left(), 1, _row.constData(), _x);
            _decoded = true;
            _x = 0;
            nextRow();
        }
    }
    bool done() const { return _rows == _frame.rect.height(); }
    bool decoded() const { return _decoded; }

private:
    void nextRow()
    {
        ++_rows;
        if (!_frame.interlaced) {
            ++_y;
            return;
        }
        static const int start[] = {0, 4, 2, 1};
        static const int step[] = {8, 8, 4, 2};
        _y += step[_pass];
        while (_y >= _frame.rect.height() && _pass < 3) {
            _y = start[++_pass];
        }
    }

    const Frame& _frame;
    PictureSampler* _sampler;
    QVector<QRgb> _row;
    int _x = 0;
    int _y = 0;
    int _rows = 0;
    int _pass = 0;
    bool _decoded = false;
};

// Variable-length LZW codes, least significant bit first, across the data sub-blocks.
class CodeReader
{
public:
    explicit CodeReader(Bytes* in) : _in(in) {}

    // -1 at the end of the data.
    int next(int size)
    {
        while (_count < size) {
            if (_blockLeft == 0) {
                _blockLeft = _in->byte();
                if (_blockLeft <= 0) {
                    _blockLeft = 0;
                    return -1;
                }
            }
            const int byte = _in->byte();
            if (byte < 0) {
                return -1;
            }
            --_blockLeft;
            _bits |= quint32(byte) << _count;
            _count += 8;
        }
        const int code = int(_bits & ((1u << size) - 1));
        _bits >>= size;
        _count -= size;
        return code;
    }

private:
    Bytes* _in;
    quint32 _bits = 0;
    int _count = 0;
    int _blockLeft = 0;
};

void decodeLzw(Bytes* in, int minimumSize, RowSink* sink)
{
    const int clear = 1 << minimumSize;
    const int end = clear + 1;
    std::array<quint16, kMaxCodes> prefix{};
    std::array<quint16, kMaxCodes> suffix{};
    std::array<quint16, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[size_t(i)] = quint16(i);
    }
    CodeReader codes(in);
    int size = minimumSize + 1;
    int next = clear + 2;
    int previous = -1;
    quint16 first = 0;
    while (!sink->done()) {
        int code = codes.next(size);
        if (code < 0 || code == end) {
            return;
        }
        if (code == clear) {
            size = minimumSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > clear) {
                return; // a table entry before any was made
            }
            first = quint16(code);
            previous = code;
            sink->put(code);
            continue;
        }
        const int read = code;
        size_t depth = 0;
        if (code >= next) {
            if (code > next) {
                return; // not yet defined: a broken stream
            }
            stack[depth++] = first;
            code = previous;
        }
        while (code >= clear) {
            if (depth >= kMaxCodes) {
                return;
            }
            stack[depth++] = suffix[size_t(code)];
            code = prefix[size_t(code)];
        }
        first = quint16(code);
        stack[depth++] = first;
        if (next < kMaxCodes) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = first;
            ++next;
            if (next == (1 << size) && size < 12) {
                ++size;
            }
        }
        previous = read;
        while (depth > 0) {
            sink->put(stack[--depth]);
        }
    }
}
} // namespace

QSize GifRowReader::size(QIODevice* device)
{
    Bytes in(device);
    Frame frame;
    QString error;
    return readFrame(&in, &frame, &error) ? frame.screen : QSize();
}

bool GifRowReader::read(QIODevice* device, PictureSampler* sampler, QString* error)
{
    Bytes in(device);
    Frame frame;
    if (!readFrame(&in, &frame, error)) {
        return false;
    }
    if (qint64(frame.rect.width()) * frame.rect.height() > kMaxImagePixels) {
        *error = QStringLiteral("frame too large");
        return false;
    }
    const int minimumSize = in.byte();
    if (minimumSize < 1 || minimumSize > 11 || frame.rect.isEmpty()) {
        *error = QStringLiteral("no image data");
        return false;
    }
    RowSink sink(frame, sampler);
    decodeLzw(&in, minimumSize, &sink);
    sink.flush();
    if (!sink.decoded()) {
        *error = QStringLiteral("no pixel decodes");
        return false;
    }
    return true;
}
