#include "shell/WidgetImage.h"

#include "core/AppPaths.h"
#include "core/FolderBound.h"
#include "net/ImageDownload.h"
#include "shell/StyleSheetHelper.h"

#include <QFile>
#include <QSaveFile>
#include <QWidget>
#include <QtDebug>

namespace {

// Qt's PNG writer maps quality 80 to zlib level 1, the fastest that still compresses.
constexpr int kFastPngQuality = 80;

// A crop left by an earlier run counts only when it is a whole PNG of the wanted size: crops are
// written whole or not at all, so one that lacks its end chunk was cut short some other way.
bool isUsableCrop(const QString& path, int width, int height)
{
    static const QByteArray end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const PictureReader reader(path);
    if (reader.format() != PictureReader::Format::Png || reader.size() != QSize(width, height)) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(file.size() - end.size()) &&
           file.read(end.size()) == end;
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
bool decodableSize(const PictureReader& reader, QSize* size)
{
    if (!reader.canRead()) {
        qCritical("picture not read:%s", qUtf8Printable(reader.errorString()));
        return false;
    }
    *size = reader.size();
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
    const PictureReader reader(path);
    QSize size;
    return decodableSize(reader, &size);
}

QImage readCenterCrop(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    PictureReader reader(path);
    QSize size;
    if (!decodableSize(reader, &size)) {
        return QImage();
    }
    const QImage image = reader.read(centreRegion(size, width, height), QSize(width, height));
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
    PictureReader reader(path);
    QSize sourceSize;
    if (!decodableSize(reader, &sourceSize)) {
        return QImage();
    }
    const QImage image = reader.read(QRect(QPoint(0, 0), sourceSize), size);
    if (image.isNull()) {
        qCritical("picture does not decode:%s", qUtf8Printable(reader.errorString()));
    }
    return image;
}

WidgetImageResult bindWidgetImage(QWidget* widget, const QString& section, const QString& imagePath,
                                  bool background)
{
    qInfo("styleSheetSectionName:%s, imageFilePath:%s", qUtf8Printable(section), qUtf8Printable(imagePath));
    if (widget == nullptr) {
        qCritical("label is null");
        return WidgetImageResult::NoPlace;
    }
    if (section.isEmpty()) {
        qCritical("styleSheetSectionName is empty");
        return WidgetImageResult::NoPlace;
    }
    const bool resource = imagePath.startsWith(QLatin1Char(':'));
    QString path = imagePath;
    if (!resource) {
        const int width = widget->width();
        const int height = widget->height();
        if (width <= 0 || height <= 0) {
            qCritical("widget has no size: %dx%d", width, height);
            return WidgetImageResult::NoPlace;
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
                return WidgetImageResult::Undecodable;
            }
            if (!saveCrop(crop, path)) {
                return WidgetImageResult::NotSaved;
            }
        }
    }
    StyleSheetHelper().setStyleProperty(
        widget, section, background ? QStringLiteral("background-image") : QStringLiteral("border-image"),
        cssUrl(path));
    // The style sheet reads the crop again whenever the widget is polished.
    imageFolderBound()->hold(widget, resource ? QStringList() : QStringList(path));
    return WidgetImageResult::Written;
}

bool setWidgetImage(QWidget* widget, const QString& section, const QString& imagePath, bool background)
{
    return bindWidgetImage(widget, section, imagePath, background) == WidgetImageResult::Written;
}
