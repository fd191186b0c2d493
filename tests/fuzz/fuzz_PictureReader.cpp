// libFuzzer target: any file read as a picture, through the row readers of PNG and GIF, gives the
// size its header claims or none, and an image of exactly the size asked for or none, without a
// crash or a read outside its buffers. Cropped to the centre and stretched whole, as the widgets
// ask for it. JPEG and BMP go to Qt's own readers and are left out here.
#include "FuzzSupport.h"
#include "shell/PictureReader.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
using fuzz::check;

void readAs(const QString& path, const QRect& region, const QSize& target)
{
    PictureReader reader(path);
    if (reader.format() != PictureReader::Format::Png && reader.format() != PictureReader::Format::Gif) {
        return;
    }
    if (!reader.canRead()) {
        check(reader.read(region, target).isNull());
        return;
    }
    check(qint64(reader.size().width()) * reader.size().height() <= kMaxImagePixels);
    const QImage image = reader.read(region, target);
    check(image.isNull() || image.size() == target);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQtMessages();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        return 0;
    }
    file.close();
    const QSize claimed = PictureReader(path).size();
    const QSize whole = claimed.isValid() ? claimed : QSize(1, 1);
    readAs(path, QRect(QPoint(0, 0), whole), QSize(9, 7));
    readAs(path, QRect(whole.width() / 3, whole.height() / 4, whole.width() / 2 + 1, whole.height() / 2 + 1),
           QSize(40, 30));
    return 0;
}
