#include "shell/PictureReader.h"

#include "net/DownloadLimits.h"
#include "shell/GifRowReader.h"
#include "shell/PictureSampler.h"
#include "shell/PngRowReader.h"

#include <QImageReader>
#include <QtEndian>

namespace {
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

PictureReader::Format formatOf(const QByteArray& head)
{
    if (head.startsWith(QByteArray(kPngSignature, 8))) {
        return PictureReader::Format::Png;
    }
    if (head.startsWith("\xff\xd8\xff")) {
        return PictureReader::Format::Jpeg;
    }
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        return PictureReader::Format::Gif;
    }
    if (head.startsWith("BM")) {
        return PictureReader::Format::Bmp;
    }
    return PictureReader::Format::None;
}

// Bits a pixel of the image Qt's reader makes; one it does not name counts as the widest it makes.
int bitsPerPixel(QImage::Format format)
{
    return format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
}

// What QImage allocates for size in format: rows padded to 32 bits.
qint64 wholeImageBytes(const QSize& size, QImage::Format format)
{
    const qint64 rowBytes = (qint64(size.width()) * bitsPerPixel(format) + 31) / 32 * 4;
    return rowBytes * size.height();
}

// Qt's own reader of exactly that format: neither the file's name nor its content picks another.
void useOnly(QImageReader* reader, QIODevice* device, const QByteArray& format)
{
    reader->setDevice(device);
    reader->setFormat(format);
    reader->setAutoDetectImageFormat(false);
}
} // namespace

PictureReader::PictureReader(const QString& path) : _file(path)
{
    readHeader();
}

void PictureReader::readHeader()
{
    if (!_file.open(QIODevice::ReadOnly)) {
        _error = _file.errorString();
        return;
    }
    // A file no picture download may bring (one cached before downloads had a bound) is not read.
    if (_file.size() > DownloadLimits::kImageBytes) {
        _error = QStringLiteral("picture file too large to read: %1 bytes").arg(_file.size());
        return;
    }
    const QByteArray head = _file.peek(24);
    _format = formatOf(head);
    QSize size;
    QImage::Format wholeFormat = QImage::Format_Invalid;
    switch (_format) {
    case Format::None:
        _error = QStringLiteral("not a picture format that is read");
        return;
    case Format::Png:
        if (head.size() == 24 && head.mid(12, 4) == "IHDR") {
            size = QSize(int(qMin<quint32>(qFromBigEndian<quint32>(head.constData() + 16), INT_MAX)),
                         int(qMin<quint32>(qFromBigEndian<quint32>(head.constData() + 20), INT_MAX)));
        }
        break;
    case Format::Gif:
        size = GifRowReader::size(&_file);
        break;
    case Format::Jpeg:
    case Format::Bmp: {
        QImageReader reader;
        useOnly(&reader, &_file, _format == Format::Jpeg ? "jpeg" : "bmp");
        size = reader.size();
        if (_format == Format::Bmp) {
            wholeFormat = reader.imageFormat();
        }
        break;
    }
    }
    _file.seek(0);
    if (!size.isValid() || size.isEmpty()) {
        _error = QStringLiteral("picture has no readable size");
        return;
    }
    if (qint64(size.width()) * size.height() > kMaxImagePixels || size.width() > kMaxImageSide ||
        size.height() > kMaxImageSide) {
        _error = QStringLiteral("picture too large to decode: %1x%2").arg(size.width()).arg(size.height());
        return;
    }
    // Qt's BMP reader makes the whole image before it reads a pixel, so a file of a few bytes that
    // claims 4096 x 4096 at 24 bits would cost 64 MiB.
    if (_format == Format::Bmp && wholeImageBytes(size, wholeFormat) > kMaxWholeImageBytes) {
        _error = QStringLiteral("picture too large to decode whole: %1x%2 at %3 bits")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(bitsPerPixel(wholeFormat));
        return;
    }
    _size = size;
}

QImage PictureReader::read(const QRect& region, const QSize& target)
{
    const QRect wanted = region.intersected(QRect(QPoint(0, 0), _size));
    if (!canRead() || wanted.isEmpty() || target.isEmpty() || !_file.seek(0)) {
        return QImage();
    }
    QImage image;
    switch (_format) {
    case Format::Png:
    case Format::Gif: {
        PictureSampler sampler(_size, wanted, target);
        const bool decoded = _format == Format::Png ? PngRowReader::read(&_file, &sampler, &_error)
                                                    : GifRowReader::read(&_file, &sampler, &_error);
        if (decoded) {
            image = sampler.image();
        }
        break;
    }
    case Format::Jpeg: {
        // The decoder cuts and scales (a fraction of its size from the start).
        QImageReader reader;
        useOnly(&reader, &_file, "jpeg");
        reader.setClipRect(wanted);
        reader.setScaledSize(target);
        image = reader.read();
        _error = reader.errorString();
        break;
    }
    case Format::Bmp:
        image = readWhole("bmp", wanted, target);
        break;
    case Format::None:
        break;
    }
    return image;
}

QImage PictureReader::readWhole(const QByteArray& qtFormat, const QRect& region, const QSize& target)
{
    QImageReader reader;
    useOnly(&reader, &_file, qtFormat);
    const QImage whole = reader.read();
    if (whole.isNull() || whole.size() != _size) {
        _error = reader.errorString();
        return QImage();
    }
    // At its own depth until here: a row at a time to ARGB, never the whole picture.
    PictureSampler sampler(_size, region, target);
    const QRect row(region.left(), 0, region.width(), 1);
    for (int y = region.top(); y <= region.bottom(); ++y) {
        if (!sampler.wantsRow(y)) {
            continue;
        }
        const QImage line = whole.copy(row.translated(0, y)).convertToFormat(QImage::Format_ARGB32);
        sampler.addPixels(y, region.left(), 1, reinterpret_cast<const QRgb*>(line.constScanLine(0)),
                          region.width());
    }
    return sampler.image();
}
