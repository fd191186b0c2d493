#include "ui/WidgetImage.h"

#include "net/ImageDownload.h"
#include "ui/StyleSheetHelper.h"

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

bool saveCrop(const QPixmap& crop, const QString& path)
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

} // namespace

QPixmap centerCrop(const QPixmap& source, int width, int height)
{
    qInfo("centerCrop, dest width:%d, dest height:%d", width, height);
    if (width <= 0 || height <= 0 || source.isNull()) {
        return QPixmap();
    }
    const QPixmap scaled =
        source.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    qInfo("scaled, width:%d, height:%d", scaled.width(), scaled.height());
    return scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height);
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
            QPixmap pixmap;
            if (!pixmap.load(imagePath)) {
                qCritical("load imageFilePath:%s failed", qUtf8Printable(imagePath));
                return false;
            }
            if (!saveCrop(centerCrop(pixmap, width, height), path)) {
                return false;
            }
        }
    }
    StyleSheetHelper().setStyleProperty(
        widget, section, background ? QStringLiteral("background-image") : QStringLiteral("border-image"),
        cssUrl(path));
    return true;
}
