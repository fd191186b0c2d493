#include "DemoPictures.h"

#include "LocalService.h"

#include <QBuffer>
#include <QImage>

QByteArray DemoPictures::png(int width, int height, const QColor& from, const QColor& to)
{
    QImage image(width, height, QImage::Format_RGB32);
    const int span = qMax(1, width + height - 2);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(x + y) / span;
            line[x] = qRgb(static_cast<int>(from.red() + (to.red() - from.red()) * t),
                           static_cast<int>(from.green() + (to.green() - from.green()) * t),
                           static_cast<int>(from.blue() + (to.blue() - from.blue()) * t));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString DemoPictures::coverPath(int soundId)
{
    return QStringLiteral("/media/cover-%1.png").arg(soundId);
}

QString DemoPictures::avatarPath()
{
    return QStringLiteral("/media/avatar.png");
}

void DemoPictures::install(LocalService* service)
{
    const QColor colours[][2] = {{QColor(0x21, 0xbe, 0x8e), QColor(0x1a, 0x3c, 0x6e)},
                                 {QColor(0xf0, 0x8a, 0x24), QColor(0x8e, 0x1e, 0x5a)},
                                 {QColor(0x6e, 0xd5, 0x6c), QColor(0x24, 0x60, 0xc8)}};
    for (int id = 1; id <= 3; ++id) {
        service->serveFile(coverPath(id), png(100, 100, colours[id - 1][0], colours[id - 1][1]), "image/png");
    }
    service->serveFile(avatarPath(), png(100, 100, QColor(0xff, 0xd0, 0x60), QColor(0x30, 0x90, 0xe0)),
                       "image/png");
}
