#include "shell/WidgetImage.h"

#include "net/DownloadLimits.h"
#include "net/ImageDownload.h"
#include "shell/StyleSheetHelper.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QWidget>
#include <QtDebug>

namespace {

// Qt's PNG writer maps quality 80 to zlib level 1, the fastest that still compresses.
constexpr int kFastPngQuality = 80;

// A crop left by an earlier run counts only when it is a whole PNG of the wanted size.
bool isUsableCrop(const QString& path, int width, int height)
{
    QImageReader reader(path, "png");
    return reader.canRead() && reader.size() == QSize(width, height);
}

bool saveCrop(const QImage& crop, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical("file open failed");
        return false;
    }
    // Lossless at any level; the fast one keeps a new cover's first showing quick.
    if (!crop.save(&file, "PNG", kFastPngQuality) || !file.commit()) {
        qCritical("save filePath failed");
        return false;
    }
    return true;
}

// Quoted, so that a path with spaces or brackets stays one url.
QString cssUrl(const QString& path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("url(\"%1\")").arg(quoted);
}

// The picture's size from its header, if it may be decoded at all.
bool decodableSize(QImageReader* reader, QSize* size)
{
    // A file no picture download may bring (one cached before downloads had a bound) is not read.
    const qint64 bytes = QFileInfo(reader->fileName()).size();
    if (bytes > DownloadLimits::kImageBytes) {
        qCritical("picture file too large to read: %lld bytes", bytes);
        return false;
    }
    *size = reader->size();
    if (!size->isValid() || size->isEmpty()) {
        qCritical("picture has no readable size:%s", qUtf8Printable(reader->errorString()));
        return false;
    }
    if (qint64(size->width()) * size->height() > kMaxImagePixels) {
        qCritical("picture too large to decode: %dx%d", size->width(), size->height());
        return false;
    }
    return true;
}

// The centred part of a picture of the given size that has the shape of width x height. Cutting
// it out before scaling keeps a picture of any shape cheap: scaling the whole one to cover a
// square could make it thousands of times the widget's size.
QRect centreRegion(const QSize& source, int width, int height)
{
    const qint64 sw = source.width();
    const qint64 sh = source.height();
    if (sw * height > sh * width) {
        const qint64 cw = qBound<qint64>(1, sh * width / height, sw);
        return QRect(int((sw - cw) / 2), 0, int(cw), int(sh));
    }
    const qint64 ch = qBound<qint64>(1, sw * height / width, sh);
    return QRect(0, int((sh - ch) / 2), int(sw), int(ch));
}

} // namespace

QPixmap centerCrop(const QPixmap& source, int width, int height)
{
    qInfo("centerCrop, dest width:%d, dest height:%d", width, height);
    if (width <= 0 || height <= 0 || source.isNull()) {
        return QPixmap();
    }
    const QSize scaled = source.size().scaled(width, height, Qt::KeepAspectRatioByExpanding);
    qInfo("scaled, width:%d, height:%d", scaled.width(), scaled.height());
    return source.copy(centreRegion(source.size(), width, height))
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool isDecodableImage(const QString& path)
{
    QImageReader reader(path);
    QSize size;
    return decodableSize(&reader, &size);
}

QImage readCenterCrop(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    QImageReader reader(path);
    QSize size;
    if (!decodableSize(&reader, &size)) {
        return QImage();
    }
    const QRect region = centreRegion(size, width, height);
    QImage image;
    if (reader.supportsOption(QImageIOHandler::ClipRect)) {
        // The decoder itself cuts and scales (JPEG decodes at a fraction of its size).
        reader.setClipRect(region);
        reader.setScaledSize(QSize(width, height));
        image = reader.read();
    } else {
        image = reader.read();
        if (!image.isNull()) {
            image = image.copy(region).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
    }
    if (image.isNull()) {
        qCritical("picture does not decode:%s", qUtf8Printable(reader.errorString()));
    }
    return image;
}

QImage readScaledImage(const QString& path, const QSize& size)
{
    if (size.isEmpty()) {
        return QImage();
    }
    QImageReader reader(path);
    QSize sourceSize;
    if (!decodableSize(&reader, &sourceSize)) {
        return QImage();
    }
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCritical("picture does not decode:%s", qUtf8Printable(reader.errorString()));
    }
    return image;
}

bool setWidgetImage(QWidget* widget, const QString& section, const QString& imagePath, bool background)
{
    qInfo("styleSheetSectionName:%s, imageFilePath:%s", qUtf8Printable(section), qUtf8Printable(imagePath));
    if (widget == nullptr) {
        qCritical("label is null");
        return false;
    }
    if (section.isEmpty()) {
        qCritical("styleSheetSectionName is empty");
        return false;
    }
    QString path = imagePath;
    if (!imagePath.startsWith(QLatin1Char(':'))) {
        const int width = widget->width();
        const int height = widget->height();
        if (width <= 0 || height <= 0) {
            qCritical("widget has no size: %dx%d", width, height);
            return false;
        }
        path = croppedImageFilePath(imagePath, width, height);
        qInfo("cropped image file path:%s", qUtf8Printable(path));
        if (isUsableCrop(path, width, height)) {
            qInfo("file exists");
        } else {
            qInfo("file not exits");
            const QImage crop = readCenterCrop(imagePath, width, height);
            if (crop.isNull()) {
                qCritical("load imageFilePath:%s failed", qUtf8Printable(imagePath));
                return false;
            }
            if (!saveCrop(crop, path)) {
                return false;
            }
        }
    }
    StyleSheetHelper().setStyleProperty(
        widget, section, background ? QStringLiteral("background-image") : QStringLiteral("border-image"),
        cssUrl(path));
    return true;
}
