// Pictures bound to widgets: the crop, the cached PNG beside the download, the style written, and
// the downloads from the local service over loopback.
#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "LocalService.h"
#include "PeakGrowth.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "net/DownloadLimits.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/NetworkImageReplyHolder.h"
#include "shell/WidgetImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

namespace {
const QString kSection = QStringLiteral("QWidget#pic");

// Left third red, middle green, right third blue; top half lighter than the bottom half.
QPixmap stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = x * 3 / qMax(1, width);
            const int shade = y * 3 / qMax(1, height) == 1 ? 255 : 128;
            image.setPixel(x, y,
                           band == 0   ? qRgb(shade, 0, 0)
                           : band == 1 ? qRgb(0, shade, 0)
                                       : qRgb(0, 0, shade));
        }
    }
    return QPixmap::fromImage(image);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QString quotedUrl(const QString& path)
{
    return QStringLiteral("url(\"%1\")").arg(path);
}

// What one picture may cost, decoder and all, whatever its size: its crop is a few KiB.
constexpr qint64 kPictureMiB = 24;

// The sanitizer's allocator keeps freed memory from reuse for a while: resident memory then tells
// how much was allocated, not how much was held at once.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryTells = false;
#else
constexpr bool kMemoryTells = true;
#endif

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void appendLittle(QByteArray* bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes->append(char(value >> (8 * i)));
    }
}

// A BMP of width x height at bits a pixel, its pixel array pixels: whatever the rows would need, a
// hostile file may send less (by default its first few pixels, which Qt's reader takes for a
// picture). BI_RGB, or with masks BI_BITFIELDS in a version 4 header (5-6-5 at 16 bits, 8-8-8-8
// with alpha at 32).
QByteArray bmp(int width, int height, int bits, bool masks, const QByteArray& pixels = QByteArray(16, '\0'))
{
    const quint32 header = masks ? 108 : 40;
    const quint32 offset = 14 + header;
    QByteArray file("BM");
    appendLittle(&file, offset + quint32(pixels.size()), 4);
    appendLittle(&file, 0, 4);
    appendLittle(&file, offset, 4);
    appendLittle(&file, header, 4);
    appendLittle(&file, quint32(width), 4);
    appendLittle(&file, quint32(height), 4);
    appendLittle(&file, 1, 2);
    appendLittle(&file, quint32(bits), 2);
    appendLittle(&file, masks ? 3 : 0, 4);
    appendLittle(&file, quint32(pixels.size()), 4);
    appendLittle(&file, 2835, 4);
    appendLittle(&file, 2835, 4);
    appendLittle(&file, 0, 4);
    appendLittle(&file, 0, 4);
    if (masks) {
        const bool wide = bits == 32;
        appendLittle(&file, wide ? 0x00ff0000 : 0xf800, 4);
        appendLittle(&file, wide ? 0x0000ff00 : 0x07e0, 4);
        appendLittle(&file, wide ? 0x000000ff : 0x001f, 4);
        appendLittle(&file, wide ? 0xff000000 : 0, 4);
        file.append(QByteArray(int(header) - 56, '\0')); // colour space, end points, gamma
    }
    return file + pixels;
}

// Every pixel its own: red, green and blue run along x, y and the diagonal; alpha along x in an
// ARGB32 picture.
QImage gradient(int width, int height, QImage::Format format)
{
    const bool alpha = format == QImage::Format_ARGB32;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(
                x, y, qRgba(x * 7 % 256, y * 11 % 256, (x + y) * 3 % 256, alpha ? 255 - x * 5 % 200 : 255));
        }
    }
    return alpha ? image : image.convertToFormat(format);
}

// An indexed picture as a GIF frame at offset on a screen shows it: around it, beyond the screen
// and at the transparent index nothing.
QImage onScreen(const QImage& indexed, const QSize& screen, const QPoint& offset, int transparent)
{
    QImage image(screen, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (image.valid(x + offset.x(), y + offset.y()) && indexed.pixelIndex(x, y) != transparent) {
                image.setPixel(x + offset.x(), y + offset.y(), indexed.pixel(x, y));
            }
        }
    }
    return image;
}

// A GIF written with the frame's own table, given a global one too: grey, which the frame's hides.
QByteArray withGreyGlobalTable(QByteArray gif)
{
    gif[10] = char(0xf7);
    return gif.insert(13, QByteArray(256 * 3, char(0x80)));
}

// The rows of actual from the top that are those of expected, with at most one row cut short; all
// else transparent. The whole rows are counted in *rows; false (where in *where) for any other pixel.
bool topRowsOf(const QImage& actual, const QImage& expected, int* rows, QString* where)
{
    if (actual.size() != expected.size()) {
        *where = QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
        return false;
    }
    *rows = 0;
    bool cut = false;
    for (int y = 0; y < expected.height(); ++y) {
        int x = 0;
        while (!cut && x < expected.width() && actual.pixel(x, y) == expected.pixel(x, y)) {
            ++x;
        }
        if (x == expected.width()) {
            ++*rows;
            continue;
        }
        cut = true;
        for (; x < expected.width(); ++x) {
            if (qAlpha(actual.pixel(x, y)) != 0) {
                *where = QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(actual.pixel(x, y), 8, 16);
                return false;
            }
        }
    }
    return true;
}

// Same picture: premultiplied channels within one step of each other (scaling to 8 bits and
// premultiplying round on their own).
bool samePixels(const QImage& actual, const QImage& expected, QString* where)
{
    if (actual.size() != expected.size()) {
        *where = QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
        return false;
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = qPremultiply(actual.pixel(x, y));
            const QRgb e = qPremultiply(expected.pixel(x, y));
            if (qAbs(qRed(a) - qRed(e)) > 1 || qAbs(qGreen(a) - qGreen(e)) > 1 ||
                qAbs(qBlue(a) - qBlue(e)) > 1 || qAbs(qAlpha(a) - qAlpha(e)) > 1) {
                *where = QStringLiteral("(%1, %2): %3 for %4")
                             .arg(x)
                             .arg(y)
                             .arg(actual.pixel(x, y), 8, 16)
                             .arg(expected.pixel(x, y), 8, 16);
                return false;
            }
        }
    }
    return true;
}
} // namespace

class TestWidgetImage : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    QTemporaryDir _dir;

    QString picUrl(const QString& name) const { return _service.baseUrl() + QStringLiteral("/pic/") + name; }

    static QWidget* sized(QWidget* w, int width, int height)
    {
        w->setObjectName(QStringLiteral("pic"));
        w->resize(width, height);
        return w;
    }

    void bindAndWait(QObject* parent, const QString& url, QWidget* widget, bool* succeeded)
    {
        NetworkImageReplyHolder* holder = NetworkImageReplyHolder::downloadImage(
            parent, url, widget, kSection, false, QString(), QString());
        QVERIFY(holder != nullptr);
        QSignalSpy finished(holder, &NetworkImageReplyHolder::signal_onFinish);
        QSignalSpy success(holder, &NetworkImageReplyHolder::signal_onSuccess);
        QVERIFY(finished.wait(10000));
        *succeeded = success.size() == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QVERIFY(_service.start());
        _service.serveFile(QStringLiteral("/pic/wide.png"), DemoPictures::png(200, 100, Qt::red, Qt::blue),
                           "image/png");
        _service.serveFile(QStringLiteral("/pic/other.png"), DemoPictures::png(80, 80, Qt::green, Qt::yellow),
                           "image/png");
        _service.serveFile(QStringLiteral("/pic/slow.png"), QByteArray(), "image/png");
        _service.route("GET", QStringLiteral("/pic/slow.png"), [](const LocalRequest&) {
            LocalResponse r =
                LocalResponse::raw(200, DemoPictures::png(60, 60, Qt::black, Qt::white), "image/png");
            return LocalResponse::late(r, 800);
        });
    }

    void centerCrop_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QRgb>("centre"); // colour at the crop's centre
        QTest::newRow("square into square")
            << QSize(200, 200) << QSize(50, 50) << QSize(50, 50) << qRgb(0, 255, 0);
        QTest::newRow("wide source into square")
            << QSize(200, 100) << QSize(50, 50) << QSize(50, 50) << qRgb(0, 255, 0);
        QTest::newRow("square into wide")
            << QSize(200, 200) << QSize(100, 20) << QSize(100, 20) << qRgb(0, 255, 0);
        QTest::newRow("square into tall")
            << QSize(200, 200) << QSize(20, 100) << QSize(20, 100) << qRgb(0, 255, 0);
        QTest::newRow("3:2 into 5:1")
            << QSize(300, 200) << QSize(100, 20) << QSize(100, 20) << qRgb(0, 255, 0);
        QTest::newRow("1x1") << QSize(200, 200) << QSize(1, 1) << QSize(1, 1) << qRgb(0, 255, 0);
        QTest::newRow("0xN") << QSize(200, 200) << QSize(0, 40) << QSize() << QRgb(0);
    }

    void centerCrop()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, widget);
        QFETCH(QSize, expected);
        QFETCH(QRgb, centre);
        const QPixmap crop =
            ::centerCrop(stripes(source.width(), source.height()), widget.width(), widget.height());
        QCOMPARE(crop.size(), expected.isValid() ? expected : QSize(0, 0));
        if (!crop.isNull()) {
            QCOMPARE(crop.toImage().pixel(crop.width() / 2, crop.height() / 2), centre);
        }
    }

    // A resource goes in unchanged; a file as its crop, written once and reused.
    void setWidgetImageWritesTheStyle()
    {
        QWidget widget;
        sized(&widget, 60, 60);
        QVERIFY(setWidgetImage(&widget, kSection, QStringLiteral(":/images/play_moren.png"), false));
        QCOMPARE(widget.styleSheet(),
                 QStringLiteral("QWidget#pic\n{\nborder-image:url(\":/images/play_moren.png\");\n}\n"));
        QCOMPARE(filesIn(_dir.path()), QStringList());

        const QString file = _dir.filePath(QStringLiteral("pic (1).jpg"));
        QVERIFY(stripes(300, 200).save(file, "JPG"));
        QVERIFY(setWidgetImage(&widget, kSection, file, true));
        const QString crop = file + QStringLiteral(".60_60");
        QCOMPARE(croppedImageFilePath(file, 60, 60), crop);
        QCOMPARE(widget.styleSheet(),
                 QStringLiteral("QWidget#pic\n{\nborder-image:url(\":/images/play_moren.png\");\n"
                                "background-image:%1;\n}\n")
                     .arg(quotedUrl(crop)));
        QImageReader reader(crop);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(60, 60));
        QCOMPARE(filesIn(_dir.path()),
                 QStringList({QStringLiteral("pic (1).jpg"), QStringLiteral("pic (1).jpg.60_60")}));

        // Reused: the source may even be gone.
        const QDateTime written = QFileInfo(crop).lastModified();
        QFile::remove(file);
        QWidget again;
        sized(&again, 60, 60);
        QVERIFY(setWidgetImage(&again, kSection, file, false));
        QCOMPARE(QFileInfo(crop).lastModified(), written);
    }

    // A crop that is not a whole PNG of the size is made again, never shown.
    void brokenCropIsRemade()
    {
        const QString file = _dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(stripes(90, 90).save(file, "PNG"));
        const QString crop = croppedImageFilePath(file, 30, 30);
        QFile half(crop);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(DemoPictures::png(30, 30, Qt::red, Qt::red).left(40));
        half.close();
        QWidget widget;
        sized(&widget, 30, 30);
        QVERIFY(setWidgetImage(&widget, kSection, file, false));
        QImage image(crop);
        QCOMPARE(image.size(), QSize(30, 30));
    }

    void failuresLeaveTheSheet_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("section");
        QTest::newRow("zero width") << "real" << QSize(0, 40) << kSection;
        QTest::newRow("zero height") << "real" << QSize(40, 0) << kSection;
        QTest::newRow("missing file") << "missing" << QSize(40, 40) << kSection;
        QTest::newRow("empty path") << QString() << QSize(40, 40) << kSection;
        QTest::newRow("no section") << "real" << QSize(40, 40) << QString();
    }

    void failuresLeaveTheSheet()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QString, section);
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.png"));
        QVERIFY(stripes(50, 50).save(real, "PNG"));
        const QString image = path == QLatin1String("real") ? real
                              : path.isEmpty()              ? path
                                                            : dir.filePath(path);
        QWidget widget;
        sized(&widget, size.width(), size.height());
        const QString before = QStringLiteral("QWidget#pic\n{\ncolor:red;\n}\n");
        widget.setStyleSheet(before);
        QVERIFY(!setWidgetImage(&widget, section, image, false));
        QCOMPARE(widget.styleSheet(), before);
        QCOMPARE(filesIn(dir.path()), QStringList(QStringLiteral("real.png")));
        QVERIFY(!setWidgetImage(nullptr, kSection, real, false));
    }

    // The second binding of a cached address asks nothing and still writes the style.
    void cachedPictureAndCropMakeNoRequest()
    {
        QWidget first;
        sized(&first, 50, 50);
        bool ok = false;
        bindAndWait(this, picUrl(QStringLiteral("wide.png")), &first, &ok);
        QVERIFY(ok);
        const QString cached =
            NetWorkDownloadReplyHolder::cacheFilePath(picUrl(QStringLiteral("wide.png")), imageFolderPath());
        const QString crop = croppedImageFilePath(cached, 50, 50);
        QCOMPARE(QImage(crop).size(), QSize(50, 50));
        QVERIFY(first.styleSheet().contains(quotedUrl(crop)));

        _service.clearRequests();
        QWidget second;
        sized(&second, 50, 50);
        bindAndWait(this, picUrl(QStringLiteral("wide.png")), &second, &ok);
        QVERIFY(ok);
        QCOMPARE(_service.requests().size(), 0);
        QVERIFY(second.styleSheet().contains(quotedUrl(crop)));
    }

    // Only http(s) is fetched from outside; anything else shows the failure picture and touches
    // no file.
    void foreignAddressesReadNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file url") << "file://" + QDir::currentPath() + "/x.png";
        QTest::newRow("relative") << "images/x.png";
        QTest::newRow("absolute path") << QDir::tempPath() + "/x.png";
        QTest::newRow("empty") << QString();
        // The program's own pictures are bound only by its own code.
        QTest::newRow("resource") << ":/images/logo.png";
        QTest::newRow("qrc resource") << "qrc:/images/logo.png";
    }

    void foreignAddressesReadNothing()
    {
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("x.png"));
        QVERIFY(stripes(40, 40).save(local, "PNG"));
        const QString address =
            QString(url).replace(QDir::currentPath(), dir.path()).replace(QDir::tempPath(), dir.path());
        const QStringList imagesBefore = filesIn(imageFolderPath());
        _service.clearRequests();
        QWidget widget;
        sized(&widget, 40, 40);
        QVERIFY(NetworkImageReplyHolder::downloadImage(this, address, &widget, kSection, false, QString(),
                                                       QString()) == nullptr);
        QCOMPARE(widget.styleSheet(), QString());
        QVERIFY(NetworkImageReplyHolder::downloadImage(this, address, &widget, kSection, false,
                                                       QStringLiteral(":/images/play_moren.png"),
                                                       QString()) == nullptr);
        QVERIFY(widget.styleSheet().contains(QStringLiteral(":/images/play_moren.png")));
        QVERIFY(!widget.styleSheet().contains(QStringLiteral("logo.png")));
        QCOMPARE(filesIn(dir.path()), QStringList(QStringLiteral("x.png")));
        QCOMPARE(filesIn(imageFolderPath()), imagesBefore);
        QCOMPARE(_service.requests().size(), 0);
    }

    // Our own code binds the program's pictures; a download still on its way no longer replaces
    // them. Nothing but a resource is bound that way.
    void ownResourceIsBound()
    {
        QWidget widget;
        sized(&widget, 40, 40);
        NetworkImageReplyHolder* slow = NetworkImageReplyHolder::downloadImage(
            this, picUrl(QStringLiteral("slow.png")) + QStringLiteral("?own"), &widget, kSection, false,
            QString(), QString());
        QVERIFY(slow != nullptr);
        QSignalSpy slowDone(slow, &NetworkImageReplyHolder::signal_onFinish);
        NetworkImageReplyHolder::bindResourceImage(&widget, kSection,
                                                   QStringLiteral(":/images/play_moren.png"), false);
        const QString bound =
            QStringLiteral("QWidget#pic\n{\nborder-image:url(\":/images/play_moren.png\");\n}\n");
        QCOMPARE(widget.styleSheet(), bound);
        QVERIFY(slowDone.wait(10000));
        QCOMPARE(widget.styleSheet(), bound);

        const QString file = _dir.filePath(QStringLiteral("own.png"));
        QVERIFY(stripes(40, 40).save(file, "PNG"));
        NetworkImageReplyHolder::bindResourceImage(&widget, kSection, file, false);
        QCOMPARE(widget.styleSheet(), bound);
        QVERIFY(!QFile::exists(croppedImageFilePath(file, 40, 40)));
    }

    // The size is read first: a picture above the bound is never decoded, shows the failure
    // picture and is not kept, so the next binding asks for it again. One within it is decoded at
    // the widget's size, whatever its shape, and comes from the cache the next time. A BMP, read
    // whole, is bound by that whole image too: a few bytes may claim 64 MiB of it.
    void pictureSizeBound_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRgb>("centre");
        const QRgb black = qRgb(0, 0, 0);
        const auto png = [](int width, int height) { return DemoHugePictures::blackPng(width, height); };
        QTest::newRow("at the bound") << png(4096, 4096) << true << black;
        QTest::newRow("one row more") << png(4096, 4097) << false << black;
        QTest::newRow("wide, at the bound") << png(16384, 1024) << true << black;
        QTest::newRow("wide, one column more") << png(16385, 1024) << false << black;
        QTest::newRow("one pixel high") << png(16384, 1) << true << black;
        QTest::newRow("the longest side") << png(65535, 256) << true << black;
        QTest::newRow("a side too long") << png(65536, 256) << false << black;
        QTest::newRow("16777216 x 1") << png(16777216, 1) << false << black;
        QTest::newRow("20000 x 20000") << png(20000, 20000) << false << black;
        QTest::newRow("BMP, small") << encoded(stripes(120, 90).toImage(), "BMP") << true << qRgb(0, 255, 0);
        QTest::newRow("BMP, 8 bits, 4096 x 4096")
            << DemoHugePictures::zeroBmp(4096, 4096) << true << qRgb(0, 0, 255);
        QTest::newRow("BMP, 16 bits, 4096 x 4096") << bmp(4096, 4096, 16, true) << false << black;
        QTest::newRow("BMP, 24 bits, 4096 x 4096") << bmp(4096, 4096, 24, false) << false << black;
        QTest::newRow("BMP, 32 bits, 4096 x 4096") << bmp(4096, 4096, 32, true) << false << black;
    }

    void pictureSizeBound()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, shown);
        QFETCH(QRgb, centre);
        QCOMPARE(kMaxImagePixels, qint64(4096) * 4096);
        QCOMPARE(kMaxImageSide, 65535);
        const QString path =
            QStringLiteral("/pic/bound-%1.bin").arg(QString::fromLatin1(QTest::currentDataTag()));
        _service.serveFile(path, picture, "application/octet-stream");
        const QString url = _service.baseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        const QString cached = NetWorkDownloadReplyHolder::cacheFilePath(url, imageFolderPath());
        const QString failure = QStringLiteral(":/images/play_moren.png");

        for (int round = 0; round < 2; ++round) { // the second is the next login's
            _service.clearRequests();
            QWidget widget;
            sized(&widget, 40, 30);
            const PeakGrowth growth;
            QVERIFY(growth.reset());
            NetworkImageReplyHolder* holder = NetworkImageReplyHolder::downloadImage(
                this, url, &widget, kSection, false, failure, QString());
            QVERIFY(holder != nullptr);
            QSignalSpy finished(holder, &NetworkImageReplyHolder::signal_onFinish);
            QVERIFY(finished.wait(20000));
            QCOMPARE(_service.requests().size(), round == 0 || !shown ? 1 : 0);
            const QString crop = croppedImageFilePath(cached, 40, 30);
            if (shown) {
                QVERIFY2(widget.styleSheet().contains(quotedUrl(crop)), qPrintable(widget.styleSheet()));
                const QImage image(crop);
                QCOMPARE(image.size(), QSize(40, 30));
                QCOMPARE(image.pixel(20, 15), centre);
            } else {
                QVERIFY2(widget.styleSheet().contains(quotedUrl(failure)), qPrintable(widget.styleSheet()));
                QVERIFY(!QFile::exists(crop));
                QVERIFY(!QFile::exists(cached));
            }
            // Within the bound decoded at the widget's size (a BMP whole, 16 MiB at most), above
            // it never (1.5 GiB of pixels at 20000 x 20000).
            if (kMemoryTells) {
                QVERIFY2(growth.mib() < kPictureMiB,
                         qPrintable(QStringLiteral("%1 MiB more").arg(growth.mib())));
            }
        }
        if (!shown) {
            // Its header alone tells.
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("large"));
            QVERIFY(writeFile(file, picture));
            QVERIFY(!isDecodableImage(file));
            QVERIFY(readCenterCrop(file, 40, 30).isNull());
            QVERIFY(readScaledImage(file, QSize(26, 26)).isNull());
        }
    }

    // What Qt's BMP reader would make bounds a BMP: 32 bits a pixel from 16, 24 and 32-bit files,
    // one byte from 4 and 8-bit ones, a bit from 1-bit ones, its rows padded to four bytes. Its
    // header alone tells, however little of the pixels the file holds.
    void bmpWholeImageBound_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("decodable");
        QCOMPARE(kMaxWholeImageBytes, qint64(16) * 1024 * 1024);
        QTest::newRow("24 bits, at the bound") << bmp(2048, 2048, 24, false) << true;
        QTest::newRow("24 bits, one row more") << bmp(2048, 2049, 24, false) << false;
        QTest::newRow("24 bits, 2047 x 2049") << bmp(2047, 2049, 24, false) << true;
        QTest::newRow("16 bits, at the bound") << bmp(2048, 2048, 16, true) << true;
        QTest::newRow("16 bits, one row more") << bmp(2048, 2049, 16, true) << false;
        QTest::newRow("16 bits, BI_RGB, one row more") << bmp(2048, 2049, 16, false) << false;
        QTest::newRow("32 bits with alpha, one row more") << bmp(2048, 2049, 32, true) << false;
        QTest::newRow("32 bits, BI_RGB, one row more") << bmp(2048, 2049, 32, false) << false;
        QTest::newRow("8 bits, 4096 x 4096") << bmp(4096, 4096, 8, false) << true;
        QTest::newRow("4 bits, 4096 x 4096") << bmp(4096, 4096, 4, false) << true;
        QTest::newRow("1 bit, 4096 x 4096") << bmp(4096, 4096, 1, false) << true;
    }

    void bmpWholeImageBound()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, decodable);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.bmp"));
        QVERIFY(writeFile(file, picture));
        QCOMPARE(isDecodableImage(file), decodable);
        if (!decodable) {
            QVERIFY(readCenterCrop(file, 40, 30).isNull());
            QVERIFY(readScaledImage(file, QSize(26, 26)).isNull());
        }
    }

    // Every way each format stores its pixels, at the bound's size: decoded at the widget's size,
    // the crop the right colour, at the cost of a few MiB (the whole picture would be 16 to 128).
    void picturesDecodeAtTheirShownSize_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QRgb>("centre");
        using Png = DemoHugePictures::Png;
        const int side = 4096;
        QTest::newRow("PNG, RGB") << DemoHugePictures::zeroPng(side, side, Png::Rgb8) << qRgb(0, 0, 0);
        QTest::newRow("PNG, 16-bit RGBA")
            << DemoHugePictures::zeroPng(side, side, Png::Rgba16) << qRgba(0, 0, 0, 0);
        QTest::newRow("PNG, palette")
            << DemoHugePictures::zeroPng(side, side, Png::Palette8) << qRgb(255, 0, 0);
        QTest::newRow("PNG, grey") << DemoHugePictures::zeroPng(side, side, Png::Grey8) << qRgb(0, 0, 0);
        QTest::newRow("PNG, interlaced")
            << DemoHugePictures::zeroPng(side, side, Png::Rgb8, true) << qRgb(0, 0, 0);
        QTest::newRow("PNG, wide 16-bit RGBA")
            << DemoHugePictures::zeroPng(16384, 1024, Png::Rgba16) << qRgba(0, 0, 0, 0);
        QTest::newRow("GIF") << DemoHugePictures::zeroGif(side, side) << qRgb(0, 255, 0);
        QTest::newRow("BMP") << DemoHugePictures::zeroBmp(side, side) << qRgb(0, 0, 255);
        QImage photo(side, side, QImage::Format_RGB32);
        photo.fill(qRgb(200, 60, 20));
        QTest::newRow("JPEG") << encoded(photo, "JPG") << qRgb(200, 60, 20);
    }

    void picturesDecodeAtTheirShownSize()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QRgb, centre);
        // Named for none of the formats: what it holds decides.
        const QString path =
            QStringLiteral("/pic/shown-%1.bin").arg(QString::fromLatin1(QTest::currentDataTag()));
        _service.serveFile(path, picture, "application/octet-stream");
        const QString url = _service.baseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        QWidget widget;
        sized(&widget, 40, 30);
        const PeakGrowth growth;
        QVERIFY(growth.reset());
        bool ok = false;
        bindAndWait(this, url, &widget, &ok);
        QVERIFY(ok);
        const QString crop =
            croppedImageFilePath(NetWorkDownloadReplyHolder::cacheFilePath(url, imageFolderPath()), 40, 30);
        QVERIFY2(widget.styleSheet().contains(quotedUrl(crop)), qPrintable(widget.styleSheet()));
        const QImage image(crop);
        QCOMPARE(image.size(), QSize(40, 30));
        const QRgb pixel = image.pixel(20, 15);
        QVERIFY2(qAbs(qRed(pixel) - qRed(centre)) <= 2 && qAbs(qGreen(pixel) - qGreen(centre)) <= 2 &&
                     qAbs(qBlue(pixel) - qBlue(centre)) <= 2 && qAlpha(pixel) == qAlpha(centre),
                 qPrintable(QString::number(pixel, 16)));
        if (kMemoryTells) {
            QVERIFY2(growth.mib() < kPictureMiB, qPrintable(QStringLiteral("%1 MiB more").arg(growth.mib())));
        }
    }

    // At its own size a picture comes back pixel for pixel, in every layout the formats have:
    // PNG's colour types and depths, interlaced or not; GIF's tables, interlacing, transparency and
    // a frame smaller than its screen; BMP's depths.
    void picturesDecodeExactly_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QImage>("expected");
        const QImage rgb = gradient(37, 23, QImage::Format_RGB32);
        QTest::newRow("PNG, RGB") << encoded(rgb, "PNG") << rgb;
        const QImage argb = gradient(37, 23, QImage::Format_ARGB32);
        QTest::newRow("PNG, RGBA") << encoded(argb, "PNG") << argb;
        QTest::newRow("PNG, 16-bit RGBA")
            << encoded(argb.convertToFormat(QImage::Format_RGBA64), "PNG") << argb;
        const QImage grey = gradient(37, 23, QImage::Format_Grayscale8);
        QTest::newRow("PNG, grey") << encoded(grey, "PNG") << grey;
        const QImage indexed = gradient(37, 23, QImage::Format_Indexed8);
        QTest::newRow("PNG, palette") << encoded(indexed, "PNG") << indexed;
        const QImage mono = gradient(37, 23, QImage::Format_Mono);
        QTest::newRow("PNG, 1 bit") << encoded(mono, "PNG") << mono;
        QTest::newRow("PNG, interlaced") << DemoHugePictures::rgbPng(rgb, true) << rgb;
        QTest::newRow("PNG, interlaced, 3 x 2")
            << DemoHugePictures::rgbPng(rgb.copy(0, 0, 3, 2), true) << rgb.copy(0, 0, 3, 2);
        QTest::newRow("PNG, written here") << DemoHugePictures::rgbPng(rgb, false) << rgb;

        QTest::newRow("GIF") << DemoHugePictures::gif(indexed, {}) << indexed;
        DemoHugePictures::GifLayout interlaced;
        interlaced.interlaced = true;
        interlaced.localTable = true;
        QTest::newRow("GIF, interlaced, local table")
            << DemoHugePictures::gif(indexed, interlaced) << indexed;
        // Index 5 transparent; the frame at (4, 3) of a screen 8 and 5 larger; around it nothing.
        DemoHugePictures::GifLayout framed;
        framed.screen = indexed.size() + QSize(8, 5);
        framed.offset = QPoint(4, 3);
        framed.transparent = 5;
        QTest::newRow("GIF, framed, transparent")
            << DemoHugePictures::gif(indexed, framed) << onScreen(indexed, framed.screen, framed.offset, 5);
        // Long enough to fill the code table a few times.
        const QImage noisy = gradient(301, 257, QImage::Format_Indexed8);
        QTest::newRow("GIF, table restarts") << DemoHugePictures::gif(noisy, {}) << noisy;
        DemoHugePictures::GifLayout local;
        local.localTable = true;
        local.transparent = 5;
        QTest::newRow("GIF, local table over a global one, transparent")
            << withGreyGlobalTable(DemoHugePictures::gif(indexed, local))
            << onScreen(indexed, indexed.size(), QPoint(), 5);
        DemoHugePictures::GifLayout interlacedTransparent;
        interlacedTransparent.interlaced = true;
        interlacedTransparent.transparent = 5;
        QTest::newRow("GIF, interlaced, transparent") << DemoHugePictures::gif(indexed, interlacedTransparent)
                                                      << onScreen(indexed, indexed.size(), QPoint(), 5);
        // Fewer rows than the first passes step over.
        for (const int rows : {1, 3, 6}) {
            const QImage few = indexed.copy(0, 0, indexed.width(), rows);
            QTest::addRow("GIF, interlaced, %d rows", rows) << DemoHugePictures::gif(few, interlaced) << few;
        }
        // The frame beyond the screen's right and bottom, and one wholly beyond it: what is off the
        // screen is never shown.
        DemoHugePictures::GifLayout beyond;
        beyond.screen = indexed.size() - QSize(10, 6);
        beyond.offset = QPoint(6, 4);
        QTest::newRow("GIF, frame beyond the screen")
            << DemoHugePictures::gif(indexed, beyond) << onScreen(indexed, beyond.screen, beyond.offset, -1);
        beyond.offset = QPoint(40, 30);
        QTest::newRow("GIF, frame off the screen")
            << DemoHugePictures::gif(indexed, beyond) << onScreen(indexed, beyond.screen, beyond.offset, -1);
        // A screen of 0 x 0 is as large as the frame reaches.
        DemoHugePictures::GifLayout unsized;
        unsized.offset = QPoint(4, 3);
        QByteArray zeroScreen = DemoHugePictures::gif(indexed, unsized);
        zeroScreen.replace(6, 4, QByteArray(4, '\0'));
        QTest::newRow("GIF, screen sides 0")
            << zeroScreen << onScreen(indexed, indexed.size() + QSize(4, 3), unsized.offset, -1);
        // Written without compression, a clear code after every 254 codes: not too many clears.
        DemoHugePictures::GifLayout plain;
        plain.literalsPerClear = 254;
        QTest::newRow("GIF, a clear code every 254 codes") << DemoHugePictures::gif(noisy, plain) << noisy;
        // All the codes there, their end and the trailer cut off.
        QTest::newRow("GIF, cut after its codes") << DemoHugePictures::gif(noisy, {}).chopped(2) << noisy;

        QTest::newRow("BMP, 24 bits") << encoded(rgb, "BMP") << rgb;
        QTest::newRow("BMP, 8 bits") << encoded(indexed, "BMP") << indexed;
        QTest::newRow("BMP, 1 bit") << encoded(mono, "BMP") << mono;
    }

    void picturesDecodeExactly()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QImage, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture"));
        QVERIFY(writeFile(file, picture));
        QVERIFY(isDecodableImage(file));
        QString where;
        QVERIFY2(samePixels(readScaledImage(file, expected.size()),
                            expected.convertToFormat(QImage::Format_ARGB32), &where),
                 qPrintable(where));
        // A crop of the same shape is the same picture.
        QVERIFY2(samePixels(readCenterCrop(file, expected.width(), expected.height()),
                            expected.convertToFormat(QImage::Format_ARGB32), &where),
                 qPrintable(where));
    }

    // A GIF that breaks off in its codes shows the rows it had, in the order they were sent; the
    // rest stays transparent.
    void gifKeepsTheRowsItHad_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<double>("kept");
        QTest::newRow("top to bottom, half the file") << false << 0.5;
        QTest::newRow("top to bottom, a tenth") << false << 0.1;
        QTest::newRow("interlaced, 60 percent") << true << 0.6;
    }

    void gifKeepsTheRowsItHad()
    {
        QFETCH(bool, interlaced);
        QFETCH(double, kept);
        const QImage noisy = gradient(301, 257, QImage::Format_Indexed8);
        DemoHugePictures::GifLayout layout;
        layout.interlaced = interlaced;
        const QByteArray whole = DemoHugePictures::gif(noisy, layout);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cut"));
        QVERIFY(writeFile(file, whole.left(int(whole.size() * kept))));
        QVERIFY(isDecodableImage(file));
        const QImage image = readScaledImage(file, noisy.size());
        QVERIFY(!image.isNull());
        const QImage expected = noisy.convertToFormat(QImage::Format_ARGB32);
        QString where;
        if (!interlaced) {
            int rows = 0;
            QVERIFY2(topRowsOf(image, expected, &rows, &where), qPrintable(where));
            // About as much of the picture as of the file.
            QVERIFY2(rows >= int(noisy.height() * kept * 0.7) && rows < noisy.height(),
                     qPrintable(QString::number(rows)));
            return;
        }
        // The first two passes (every fourth row) are in the first 60 percent; the last odd row,
        // sent last, is not.
        for (int y = 0; y < noisy.height(); y += 4) {
            QVERIFY2(
                samePixels(image.copy(0, y, noisy.width(), 1), expected.copy(0, y, noisy.width(), 1), &where),
                qPrintable(QStringLiteral("row %1: %2").arg(y).arg(where)));
        }
        const int last = noisy.height() % 2 == 0 ? noisy.height() - 1 : noisy.height() - 2;
        for (int x = 0; x < noisy.width(); ++x) {
            QCOMPARE(qAlpha(image.pixel(x, last)), 0);
        }
    }

    // Cut down, each pixel of the crop is the mean of the pixels it stands for.
    void picturesScaleByTheMean()
    {
        QImage checks(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        }
        QTemporaryDir dir;
        for (const char* format : {"PNG", "GIF"}) {
            const QString file = dir.filePath(QLatin1String(format));
            const QByteArray bytes =
                qstrcmp(format, "PNG") == 0
                    ? encoded(checks, "PNG")
                    : DemoHugePictures::gif(checks.convertToFormat(QImage::Format_Indexed8), {});
            QVERIFY(writeFile(file, bytes));
            const QImage crop = readCenterCrop(file, 8, 4);
            QCOMPARE(crop.size(), QSize(8, 4));
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 8; ++x) {
                    QVERIFY2(qAbs(qGray(crop.pixel(x, y)) - 128) <= 1, format);
                }
            }
        }
    }

    // Only what the service sends is read, told by the content, never by the name: the other
    // readers Qt has (XPM, PPM, XBM, ICO) never see a downloaded file. What is not read shows the
    // failure picture and is not kept, as is a picture that breaks off or is no picture at all.
    void onlyTheServicesFormatsAreRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        const QImage picture = gradient(30, 30, QImage::Format_RGB32);
        QTest::newRow("XPM") << encoded(picture, "XPM") << "a.xpm" << false;
        QTest::newRow("PPM") << encoded(picture, "PPM") << "a.ppm" << false;
        QTest::newRow("XBM") << encoded(picture.convertToFormat(QImage::Format_Mono), "XBM") << "a.xbm"
                             << false;
        QTest::newRow("ICO") << encoded(picture, "ICO") << "a.ico" << false;
        QTest::newRow("noise") << DemoHugePictures::brokenPng(30, 30, 2000).mid(40) << "a.png" << false;
        QTest::newRow("PNG header, then noise")
            << DemoHugePictures::brokenPng(30, 30, 2000) << "b.png" << false;
        const QByteArray png = encoded(picture, "PNG");
        QTest::newRow("PNG cut short") << png.left(png.size() / 2) << "c.png" << false;
        QTest::newRow("PNG named .ico") << encoded(picture, "PNG") << "b.ico" << true;
        QTest::newRow("GIF named .png")
            << DemoHugePictures::gif(picture.convertToFormat(QImage::Format_Indexed8), {}) << "d.png" << true;
    }

    void onlyTheServicesFormatsAreRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QVERIFY(!content.isEmpty());
        const QString path = QStringLiteral("/pic/formats/") + name;
        _service.serveFile(path, content, "image/png");
        const QString url = _service.baseUrl() + path;
        const QString cached = NetWorkDownloadReplyHolder::cacheFilePath(url, imageFolderPath());
        const QString failure = QStringLiteral(":/images/play_moren.png");
        QWidget widget;
        sized(&widget, 30, 30);
        NetworkImageReplyHolder* holder =
            NetworkImageReplyHolder::downloadImage(this, url, &widget, kSection, false, failure, QString());
        QVERIFY(holder != nullptr);
        QSignalSpy finished(holder, &NetworkImageReplyHolder::signal_onFinish);
        QVERIFY(finished.wait(10000));
        if (shown) {
            QVERIFY2(widget.styleSheet().contains(quotedUrl(croppedImageFilePath(cached, 30, 30))),
                     qPrintable(widget.styleSheet()));
            QVERIFY(QFile::exists(cached));
        } else {
            QVERIFY2(widget.styleSheet().contains(quotedUrl(failure)), qPrintable(widget.styleSheet()));
            QVERIFY(!QFile::exists(cached));
            QVERIFY(!QFile::exists(croppedImageFilePath(cached, 30, 30)));
        }
    }

    // Pictures of our own that are files go through the same bound.
    void readersKeepToTheBound()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.png"));
        QVERIFY(stripes(300, 100).save(small, "PNG"));
        QCOMPARE(readScaledImage(small, QSize(26, 26)).size(), QSize(26, 26));
        const QImage crop = readCenterCrop(small, 50, 50);
        QCOMPARE(crop.size(), QSize(50, 50));
        QCOMPARE(crop.pixel(25, 25), qRgb(0, 255, 0));
        const QString jpeg = dir.filePath(QStringLiteral("small.jpg"));
        QVERIFY(stripes(300, 100).save(jpeg, "JPG", 100));
        const QImage jpegCrop = readCenterCrop(jpeg, 50, 50);
        QCOMPARE(jpegCrop.size(), QSize(50, 50));
        QVERIFY(qGreen(jpegCrop.pixel(25, 25)) > 200 && qRed(jpegCrop.pixel(25, 25)) < 60);
        for (const QString& broken : {dir.filePath(QStringLiteral("missing.png")), QString()}) {
            QVERIFY(!isDecodableImage(broken));
            QVERIFY(readCenterCrop(broken, 50, 50).isNull());
            QVERIFY(readScaledImage(broken, QSize(26, 26)).isNull());
        }
        QVERIFY(readCenterCrop(small, 0, 50).isNull());
        QVERIFY(readScaledImage(small, QSize(0, 26)).isNull());

        // A small picture in a file larger than any picture download (cached before downloads had
        // a bound) is not read through.
        const QString padded = dir.filePath(QStringLiteral("padded.png"));
        QFile file(padded);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DemoPictures::png(40, 40, Qt::red, Qt::blue));
        QVERIFY(file.resize(DownloadLimits::kImageBytes + 1));
        file.close();
        QVERIFY(!isDecodableImage(padded));
        QVERIFY(readCenterCrop(padded, 20, 20).isNull());
        QVERIFY(readScaledImage(padded, QSize(20, 20)).isNull());
        QVERIFY(QFile::resize(padded, DownloadLimits::kImageBytes));
        QVERIFY(isDecodableImage(padded));
    }

    void failureShowsTheFailurePicture()
    {
        QWidget widget;
        sized(&widget, 40, 40);
        NetworkImageReplyHolder* holder = NetworkImageReplyHolder::downloadImage(
            this, picUrl(QStringLiteral("none.png")), &widget, kSection, false,
            QStringLiteral(":/images/play_moren.png"), QStringLiteral(":/images/no-such-start.png"));
        QVERIFY(holder != nullptr);
        QSignalSpy failed(holder, &NetworkImageReplyHolder::signal_onFailure);
        QVERIFY(failed.wait(10000));
        QVERIFY(widget.styleSheet().contains(QStringLiteral("url(\":/images/play_moren.png\")")));
    }

    // A slow older picture arriving after a newer one does not replace it; a widget that went
    // away is not touched.
    void newestPictureWins()
    {
        QWidget widget;
        sized(&widget, 40, 40);
        NetworkImageReplyHolder* slow = NetworkImageReplyHolder::downloadImage(
            this, picUrl(QStringLiteral("slow.png")), &widget, kSection, false, QString(), QString());
        QSignalSpy slowDone(slow, &NetworkImageReplyHolder::signal_onSuccess);
        bool ok = false;
        bindAndWait(this, picUrl(QStringLiteral("other.png")), &widget, &ok);
        QVERIFY(ok);
        const QString other = croppedImageFilePath(
            NetWorkDownloadReplyHolder::cacheFilePath(picUrl(QStringLiteral("other.png")), imageFolderPath()),
            40, 40);
        QVERIFY(widget.styleSheet().contains(quotedUrl(other)));
        QVERIFY(slowDone.wait(10000));
        QVERIFY(widget.styleSheet().contains(quotedUrl(other)));

        auto* gone = new QWidget;
        sized(gone, 40, 40);
        QPointer<NetworkImageReplyHolder> late = NetworkImageReplyHolder::downloadImage(
            this, picUrl(QStringLiteral("slow.png")) + QStringLiteral("?again"), gone, kSection, false,
            QString(), QString());
        delete gone;
        QSignalSpy lateDone(late.data(), &NetworkImageReplyHolder::signal_onFinish);
        QVERIFY(lateDone.wait(10000));
    }

    // A picture that arrives after a newer one was asked for is not shown; if it does not decode
    // (broken, or above a bound) it leaves the cache all the same, since no later binding would
    // remove it. One that decodes stays, and the newer picture stays shown.
    void latePictureThatDoesNotDecodeIsRemoved_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("kept");
        const QByteArray png = DemoPictures::png(60, 60, Qt::black, Qt::white);
        QTest::newRow("noise after a PNG header") << DemoHugePictures::brokenPng(30, 30, 2000) << false;
        QTest::newRow("PNG cut short") << png.left(png.size() / 2) << false;
        QTest::newRow("above the pixel bound") << DemoHugePictures::blackPng(20000, 20000) << false;
        QTest::newRow("BMP above its bound") << bmp(4096, 4096, 24, false) << false;
        QTest::newRow("decodes") << png << true;
    }

    void latePictureThatDoesNotDecodeIsRemoved()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, kept);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString path = QStringLiteral("/pic/late-%1.bin").arg(tag);
        // Late, so that the newer picture shows first; it is stale once the newer one is asked.
        _service.script(path, LocalResponse::late(LocalResponse::raw(200, picture, "image/png"), 300));
        const QString lateUrl = _service.baseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        const QString cached = NetWorkDownloadReplyHolder::cacheFilePath(lateUrl, imageFolderPath());
        const QString failure = QStringLiteral(":/images/play_moren.png");
        QWidget widget;
        sized(&widget, 40, 40);
        NetworkImageReplyHolder* late = NetworkImageReplyHolder::downloadImage(
            this, lateUrl, &widget, kSection, false, failure, QString());
        QVERIFY(late != nullptr);
        QSignalSpy lateDone(late, &NetworkImageReplyHolder::signal_onFinish);
        const QString newer = picUrl(QStringLiteral("other.png")) + QStringLiteral("?after-") + tag;
        bool ok = false;
        bindAndWait(this, newer, &widget, &ok);
        QVERIFY(ok);
        const QString newerCrop =
            croppedImageFilePath(NetWorkDownloadReplyHolder::cacheFilePath(newer, imageFolderPath()), 40, 40);
        QVERIFY2(widget.styleSheet().contains(quotedUrl(newerCrop)), qPrintable(widget.styleSheet()));
        QTRY_COMPARE_WITH_TIMEOUT(lateDone.size(), 1, 10000);
        QCOMPARE(QFile::exists(cached), kept);
        QVERIFY(!QFile::exists(croppedImageFilePath(cached, 40, 40)));
        QVERIFY2(widget.styleSheet().contains(quotedUrl(newerCrop)), qPrintable(widget.styleSheet()));
        QVERIFY(!widget.styleSheet().contains(failure));
        QVERIFY(QFile::exists(newerCrop));
    }
};

TUVO_TEST_MAIN_GUI(TestWidgetImage)
#include "tst_WidgetImage.moc"
