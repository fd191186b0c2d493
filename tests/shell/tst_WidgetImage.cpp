// Pictures bound to widgets: the crop, the cached PNG beside the download, the style written, and
// the downloads from the local service over loopback.
#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "LocalService.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "net/DownloadLimits.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/NetworkImageReplyHolder.h"
#include "shell/WidgetImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/resource.h>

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

QString quotedUrl(const QString& path)
{
    return QStringLiteral("url(\"%1\")").arg(path);
}

// The most memory the process has held so far, in MiB.
qint64 peakMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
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

    // The size is read first: a picture above the bound is never decoded and shows the failure
    // picture, now and whenever its cached file is bound again. One within it is decoded at the
    // widget's size, whatever its shape.
    void pictureSizeBound_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the bound") << QSize(4096, 4096) << true;
        QTest::newRow("one row more") << QSize(4096, 4097) << false;
        QTest::newRow("wide, at the bound") << QSize(16384, 1024) << true;
        QTest::newRow("wide, one column more") << QSize(16385, 1024) << false;
        QTest::newRow("one pixel high") << QSize(16384, 1) << true;
        QTest::newRow("20000 x 20000") << QSize(20000, 20000) << false;
    }

    void pictureSizeBound()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        QCOMPARE(kMaxImagePixels, qint64(4096) * 4096);
        const QString path = QStringLiteral("/pic/black-%1x%2.png").arg(size.width()).arg(size.height());
        _service.serveFile(path, DemoHugePictures::blackPng(size.width(), size.height()), "image/png");
        const QString url = _service.baseUrl() + path;
        const QString cached = NetWorkDownloadReplyHolder::cacheFilePath(url, imageFolderPath());
        const QString failure = QStringLiteral(":/images/play_moren.png");
        const qint64 peakBefore = peakMiB();

        for (int round = 0; round < 2; ++round) { // the second is the next login's, from the cache
            _service.clearRequests();
            QWidget widget;
            sized(&widget, 40, 30);
            NetworkImageReplyHolder* holder = NetworkImageReplyHolder::downloadImage(
                this, url, &widget, kSection, false, failure, QString());
            QVERIFY(holder != nullptr);
            QSignalSpy finished(holder, &NetworkImageReplyHolder::signal_onFinish);
            QVERIFY(finished.wait(20000));
            QCOMPARE(_service.requests().size(), round == 0 ? 1 : 0);
            const QString crop = croppedImageFilePath(cached, 40, 30);
            if (shown) {
                QVERIFY2(widget.styleSheet().contains(quotedUrl(crop)), qPrintable(widget.styleSheet()));
                const QImage image(crop);
                QCOMPARE(image.size(), QSize(40, 30));
                QCOMPARE(image.pixel(20, 15), qRgb(0, 0, 0));
            } else {
                QVERIFY2(widget.styleSheet().contains(quotedUrl(failure)), qPrintable(widget.styleSheet()));
                QVERIFY(!QFile::exists(crop));
                QVERIFY(!isDecodableImage(cached));
                QVERIFY(readCenterCrop(cached, 40, 30).isNull());
                QVERIFY(readScaledImage(cached, QSize(26, 26)).isNull());
            }
        }
        // One above the bound costs no more than its file: never its pixels (1.5 GiB at 20000 x
        // 20000). A margin for the rest of the process.
        if (!shown) {
            QVERIFY2(peakMiB() - peakBefore < 48,
                     qPrintable(QStringLiteral("%1 MiB more").arg(peakMiB() - peakBefore)));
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
};

TUVO_TEST_MAIN_GUI(TestWidgetImage)
#include "tst_WidgetImage.moc"
