#include "shell/GifRowReader.h"

#include "net/DownloadLimits.h"
#include "shell/PictureReader.h"
#include "shell/PictureSampler.h"

#include <QIODevice>
#include <QRect>
#include <QVector>
#include <gif_lib.h>
#include <memory>
#include <optional>

namespace {
struct Frame
{
    QSize screen;
    QRect rect;
    bool interlaced = false;
    QVector<QRgb> colours; // 256 entries: a missing or short table leaves transparent black
};

// giflib empties its code table (16 KiB) at every clear code. Encoders send one when the table is
// full, every few thousand codes, but a frame of nothing else would cost seconds. This follows the
// codes as giflib reads them, each as wide as giflib's table then makes it, and counts the clears.
class ClearCodes
{
public:
    explicit ClearCodes(int codeSize) : _clear(1 << codeSize), _firstWidth(codeSize + 1) { restart(); }

    void add(const GifByteType* bytes, int count)
    {
        for (int i = 0; i < count && !_ended; ++i) {
            _bits |= quint32(bytes[i]) << _held;
            _held += 8;
            while (_held >= _width && !_ended) {
                const int code = int(_bits & ((1u << _width) - 1));
                _bits >>= _width;
                _held -= _width;
                // giflib widens after any code, up to 12 bits.
                if (_next < kMaxCode + 2 && ++_next > _widthEnd && _width < 12) {
                    _widthEnd <<= 1;
                    ++_width;
                }
                if (code == _clear) {
                    ++_count;
                    restart();
                } else if (code == _clear + 1) {
                    _ended = true; // giflib decodes nothing after its end code
                }
            }
        }
    }
    qint64 count() const { return _count; }

private:
    static constexpr int kMaxCode = 4095;

    void restart()
    {
        _width = _firstWidth;
        _widthEnd = 1 << _width;
        _next = _clear + 2;
    }

    const int _clear;
    const int _firstWidth;
    int _width = 0;
    int _widthEnd = 0;
    int _next = 0;
    quint32 _bits = 0;
    int _held = 0;
    qint64 _count = 0;
    bool _ended = false;
};

// What giflib reads of the device: never more than the largest picture download, whatever the
// device holds, so endless extensions or codes cost no more than such a file; nor, once the codes
// have begun, more than a clear code for every kPixelsPerClear pixels of the frame.
class Input
{
public:
    static constexpr qint64 kPixelsPerClear = 64;

    explicit Input(QIODevice* device) : _device(device) {}

    int read(GifByteType* buffer, int length)
    {
        const qint64 wanted = qMin<qint64>(length, _left);
        const qint64 got = wanted > 0 ? _device->read(reinterpret_cast<char*>(buffer), wanted) : 0;
        const int count = int(qMax<qint64>(got, 0));
        _left -= count;
        if (count < length) {
            _ended = true;
            // Once the codes have begun, the end reads as their terminator, once: giflib reads up to
            // it after the last row, and would otherwise give up that row, whole as it is.
            if (_clears && count == 0 && length == 1 && !_terminated) {
                _terminated = true;
                buffer[0] = 0;
                return 1;
            }
        }
        if (count > 0) {
            _lastByte = buffer[count - 1];
        }
        if (_clears) {
            countClears(buffer, count);
        }
        return count;
    }
    // From the frame's code size on: giflib reads the codes a sub-block at a time, its size byte,
    // then its bytes.
    void startCodes(int codeSize, qint64 pixels)
    {
        _clears.emplace(codeSize);
        _mostClears = pixels / kPixelsPerClear + 1;
    }
    bool ended() const { return _ended; }
    int lastByte() const { return _lastByte; }

private:
    void countClears(const GifByteType* buffer, int count)
    {
        if (_blockLeft == 0) {
            _blockLeft = count == 1 ? buffer[0] : 0;
            return;
        }
        _clears->add(buffer, count);
        _blockLeft = qMax(0, _blockLeft - count);
        if (_clears->count() > _mostClears) {
            _left = 0; // the end, which reads as the terminator
        }
    }

    QIODevice* _device;
    qint64 _left = DownloadLimits::kImageBytes;
    int _lastByte = -1;
    bool _ended = false;
    std::optional<ClearCodes> _clears;
    qint64 _mostClears = 0;
    int _blockLeft = 0;
    bool _terminated = false;
};

extern "C" int readInput(GifFileType* gif, GifByteType* buffer, int length)
{
    return static_cast<Input*>(gif->UserData)->read(buffer, length);
}

struct CloseGif
{
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

// Records up to the first image descriptor; the transparent index of the last graphic control
// block among them, -1 for none.
bool skipToFrame(GifFileType* gif, const Input& input, int* transparent, QString* error)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            *error = input.ended() ? QStringLiteral("no frame")
                                   : QStringLiteral("unknown block %1").arg(input.lastByte());
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            return true;
        }
        int label = 0;
        GifByteType* block = nullptr;
        if (type != EXTENSION_RECORD_TYPE || DGifGetExtension(gif, &label, &block) == GIF_ERROR) {
            *error = QStringLiteral("no frame");
            return false;
        }
        // Its first four bytes, however long the block claims to be.
        if (label == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control;
            DGifExtensionToGCB(4, block + 1, &control);
            *transparent = control.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                *error = QStringLiteral("no frame");
                return false;
            }
        }
    }
}

// Header, logical screen and global colours, then records up to the first image descriptor and
// its own colours. giflib is left at the frame's codes.
GifHandle openFrame(QIODevice* device, Input* input, Frame* frame, QString* error)
{
    const QByteArray magic = device->peek(6);
    if (magic != "GIF87a" && magic != "GIF89a") {
        *error = QStringLiteral("not a GIF");
        return nullptr;
    }
    int code = D_GIF_SUCCEEDED;
    GifHandle gif(DGifOpen(input, readInput, &code));
    if (!gif) {
        *error = QStringLiteral("no frame");
        return nullptr;
    }
    int transparent = NO_TRANSPARENT_COLOR;
    if (!skipToFrame(gif.get(), *input, &transparent, error)) {
        return nullptr;
    }
    if (DGifGetImageHeader(gif.get()) == GIF_ERROR) {
        *error = input->ended() ? QStringLiteral("the file ends early") : QStringLiteral("no image data");
        return nullptr;
    }
    const GifImageDesc& image = gif->Image;
    frame->rect = QRect(image.Left, image.Top, image.Width, image.Height);
    frame->interlaced = image.Interlace;
    frame->colours.fill(0, 256);
    // The frame's own table before the global one.
    if (const ColorMapObject* table = image.ColorMap ? image.ColorMap : gif->SColorMap) {
        for (int i = 0; i < qMin(table->ColorCount, 256); ++i) {
            const GifColorType& colour = table->Colors[i];
            frame->colours[i] = qRgb(colour.Red, colour.Green, colour.Blue);
        }
    }
    if (transparent >= 0 && transparent < frame->colours.size()) {
        frame->colours[transparent] = 0;
    }
    // A screen side left at 0 is the frame's extent.
    frame->screen = QSize(gif->SWidth ? gif->SWidth : image.Left + image.Width,
                          gif->SHeight ? gif->SHeight : image.Top + image.Height);
    return gif;
}

// The frame's rows in the order they come: top to bottom, or GIF's four interlaced passes.
class RowOrder
{
public:
    explicit RowOrder(const Frame& frame) : _height(frame.rect.height()), _interlaced(frame.interlaced) {}

    int row() const { return _y; }
    void next()
    {
        if (!_interlaced) {
            ++_y;
            return;
        }
        static const int start[] = {0, 4, 2, 1};
        static const int step[] = {8, 8, 4, 2};
        _y += step[_pass];
        while (_y >= _height && _pass < 3) {
            _y = start[++_pass];
        }
    }

private:
    int _height;
    bool _interlaced;
    int _y = 0;
    int _pass = 0;
};
} // namespace

QSize GifRowReader::size(QIODevice* device)
{
    Input input(device);
    Frame frame;
    QString error;
    return openFrame(device, &input, &frame, &error) ? frame.screen : QSize();
}

bool GifRowReader::read(QIODevice* device, PictureSampler* sampler, QString* error)
{
    Input input(device);
    Frame frame;
    const GifHandle gif = openFrame(device, &input, &frame, error);
    if (!gif) {
        return false;
    }
    const int width = frame.rect.width();
    const int height = frame.rect.height();
    if (qint64(width) * height > kMaxImagePixels) {
        *error = QStringLiteral("frame too large");
        return false;
    }
    if (frame.rect.isEmpty()) {
        *error = QStringLiteral("no image data");
        return false;
    }
    // The last byte giflib read is the frame's code size.
    input.startCodes(input.lastByte(), qint64(width) * height);
    QVector<GifPixelType> indices(width);
    QVector<QRgb> row(width);
    RowOrder order(frame);
    int rows = 0;
    for (; rows < height; ++rows, order.next()) {
        if (DGifGetLine(gif.get(), indices.data(), width) == GIF_ERROR) {
            break; // the rows before stay
        }
        const int y = frame.rect.top() + order.row();
        if (!sampler->wantsRow(y)) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            row[x] = frame.colours.at(indices.at(x));
        }
        sampler->addPixels(y, frame.rect.left(), 1, row.constData(), width);
    }
    if (rows == 0) {
        *error = QStringLiteral("no pixel decodes");
        return false;
    }
    return true;
}
