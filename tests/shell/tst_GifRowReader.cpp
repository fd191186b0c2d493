// What the GIF row reader reads of its device: never more than the largest picture download,
// however much the device holds, and of a frame's codes no more than a clear code for every 64 of
// its pixels. What came before the end keeps its rows.
#include "DemoHugePictures.h"
#include "TestMain.h"
#include "net/DownloadLimits.h"
#include "shell/GifRowReader.h"
#include "shell/PictureSampler.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QtTest>
#include <algorithm>

namespace {
// A head, then its tail over and over, without end; counts what was read.
class EndlessDevice : public QIODevice
{
public:
    EndlessDevice(const QByteArray& head, const QByteArray& tail) : _head(head), _tail(tail)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered); // what is read is what the reader asked for
    }

    bool isSequential() const override { return true; }
    qint64 bytesRead() const { return _read; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        for (qint64 i = 0; i < maxSize; ++i, ++_read) {
            data[i] = _read < _head.size() ? _head.at(int(_read))
                                           : _tail.at(int((_read - _head.size()) % _tail.size()));
        }
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _head;
    QByteArray _tail;
    qint64 _read = 0;
};

// A full sub-block: its size, then 255 bytes of fill.
QByteArray subBlock(char fill)
{
    return char(255) + QByteArray(255, fill);
}

// A 4096 x 4096 frame of zero pixels, cut before its codes' sub-blocks.
QByteArray frameHead()
{
    return DemoHugePictures::zeroGif(1, 1).left(13 + 256 * 3) +
           DemoHugePictures::zeroGif(4096, 4096).mid(13 + 256 * 3, 10 + 1);
}

// The whole rows from the top of image that are green, the first colour of zeroGif's table.
int greenRowsFromTheTop(const QImage& image)
{
    int rows = 0;
    for (; rows < image.height(); ++rows) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, rows) != qRgb(0, 255, 0)) {
                return rows;
            }
        }
    }
    return rows;
}
} // namespace

class TestGifRowReader : public QObject
{
    Q_OBJECT

private slots:
    // Comments without end before the frame, codes without end in it: reading stops at the bound.
    void endlessDevicesAreReadToTheBound_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("comment") << DemoHugePictures::zeroGif(16, 16).left(13 + 256 * 3) + "\x21\xfe"
                                 << subBlock('c') << false;
        // Zero bytes are 9-bit codes of index 0, no clear among them: rows of pixels until the bound.
        QTest::newRow("codes") << frameHead() << subBlock('\0') << true;
    }

    void endlessDevicesAreReadToTheBound()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        QFETCH(bool, decodes);
        EndlessDevice device(head, tail);
        PictureSampler sampler(QSize(4096, 4096), QRect(0, 0, 4096, 4096), QSize(64, 64));
        QString error;
        QCOMPARE(GifRowReader::read(&device, &sampler, &error), decodes);
        QVERIFY2(device.bytesRead() <= DownloadLimits::kImageBytes,
                 qPrintable(QString::number(device.bytesRead())));
        QVERIFY(device.bytesRead() > DownloadLimits::kImageBytes - 1024);
    }

    // Clear codes only, or one after each pixel: the codes end after a clear for every 64 pixels of
    // the frame (and the sub-block that passed that), where an encoder sends one every few thousand.
    void clearCodesEndTheFrame_data()
    {
        QTest::addColumn<QByteArray>("gif");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("rows");
        QTest::newRow("clear codes only")
            << DemoHugePictures::clearCodesGif(4096, 4096, DownloadLimits::kImageBytes) << 4096 << 0;
        QImage zeros(1024, 1024, QImage::Format_Indexed8);
        zeros.setColorTable({qRgb(0, 255, 0)});
        zeros.fill(0);
        DemoHugePictures::GifLayout perPixel;
        perPixel.literalsPerClear = 1;
        // 1024 * 1024 / 64 clears, a pixel after each: 16 rows.
        QTest::newRow("a clear code for every pixel") << DemoHugePictures::gif(zeros, perPixel) << 1024 << 16;
    }

    void clearCodesEndTheFrame()
    {
        QFETCH(QByteArray, gif);
        QFETCH(int, side);
        QFETCH(int, rows);
        QBuffer device(&gif);
        QVERIFY(device.open(QIODevice::ReadOnly));
        PictureSampler sampler(QSize(side, side), QRect(0, 0, side, side), QSize(side, side));
        QString error;
        QCOMPARE(GifRowReader::read(&device, &sampler, &error), rows > 0);
        // 9-bit codes, two for each clear at most, and a sub-block more.
        const qint64 clears = qint64(side) * side / 64 + 1;
        const qint64 codeBytes = clears * 2 * 9 / 8;
        QVERIFY2(device.pos() <= 13 + 256 * 3 + 11 + codeBytes * 256 / 255 + 2 * 256,
                 qPrintable(QString::number(device.pos())));
        if (rows > 0) {
            const int kept = greenRowsFromTheTop(sampler.image());
            QVERIFY2(std::abs(kept - rows) <= 1, qPrintable(QString::number(kept)));
        } else {
            QCOMPARE(error, QStringLiteral("no pixel decodes"));
        }
    }
};

TUVO_TEST_MAIN_CORE(TestGifRowReader)
#include "tst_GifRowReader.moc"
