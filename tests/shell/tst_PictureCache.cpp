// The picture cache within its bound through the real road: downloads from the local service bound
// to widgets, over a folder an earlier run left full.
#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "LocalService.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/FolderBound.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/NetworkImageReplyHolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWidget>

namespace {
const QString kSection = QStringLiteral("QWidget#pic");
// What the client allows the folder.
const qint64 kBound = qint64(256) * 1024 * 1024;
const qint64 kMiB = 1024 * 1024;
// What the earlier run left: 40 files of 8 MiB (holes: they take no disk), old-00 the oldest.
const int kLeft = 40;

QString leftName(int i)
{
    return QStringLiteral("old-%1.png").arg(i, 2, 10, QLatin1Char('0'));
}

qint64 folderBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(imageFolderPath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        bytes += file.size();
    }
    return bytes;
}
} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    QWidget _shown; // keeps its picture throughout

    QString url(const QString& path) const { return _service.baseUrl() + path; }
    QString cached(const QString& path) const
    {
        return NetWorkDownloadReplyHolder::cacheFilePath(url(path), imageFolderPath());
    }
    QString crop(const QString& path) const { return croppedImageFilePath(cached(path), 40, 40); }

    bool bind(QWidget* widget, const QString& path)
    {
        NetworkImageReplyHolder* holder = NetworkImageReplyHolder::downloadImage(
            this, url(path), widget, kSection, false, QString(), QString());
        if (holder == nullptr) {
            return false;
        }
        QSignalSpy success(holder, &NetworkImageReplyHolder::signal_onSuccess);
        return success.wait(20000) && widget->styleSheet().contains(crop(path));
    }

private slots:
    void initTestCase()
    {
        // Before the first picture: the bound lists the folder as the client finds it at start.
        const QString folder = imageFolderPath();
        for (int i = 0; i < kLeft; ++i) {
            QFile file(QDir(folder).filePath(leftName(i)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 * kMiB));
            const QDateTime then = QDateTime::currentDateTime().addSecs(-86400 + i * 60);
            QVERIFY(file.setFileTime(then, QFileDevice::FileAccessTime));
            QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
        }
        QVERIFY(_service.start());
        _service.serveFile(QStringLiteral("/pic/first.png"), DemoPictures::png(80, 80, Qt::red, Qt::blue),
                           "image/png");
        // Pictures of 8 MiB that still decode: a small one padded with a chunk readers skip.
        const QByteArray large =
            DemoHugePictures::paddedPng(DemoPictures::png(80, 80, Qt::green, Qt::blue), 8 * kMiB - 1024);
        for (int i = 0; i < 8; ++i) {
            _service.serveFile(QStringLiteral("/pic/large-%1.png").arg(i), large, "image/png");
        }
        _shown.setObjectName(QStringLiteral("pic"));
        _shown.resize(40, 40);
    }

    // The first picture finds the folder past its bound: the oldest files go until it is within,
    // the picture and its crop stay.
    void aFullFolderIsTrimmed()
    {
        QVERIFY(bind(&_shown, QStringLiteral("/pic/first.png")));
        QTRY_VERIFY2_WITH_TIMEOUT(folderBytes() <= kBound, qPrintable(QString::number(folderBytes() / kMiB)),
                                  10000);
        QVERIFY(QFile::exists(cached(QStringLiteral("/pic/first.png"))));
        QVERIFY(QFile::exists(crop(QStringLiteral("/pic/first.png"))));
        const QDir folder(imageFolderPath());
        QVERIFY(!folder.exists(leftName(0)));
        QVERIFY(folder.exists(leftName(kLeft - 1)));
        // The oldest went first: what is left of the earlier run is its newest files.
        int first = kLeft;
        for (int i = kLeft - 1; i >= 0 && folder.exists(leftName(i)); --i) {
            first = i;
        }
        for (int i = 0; i < first; ++i) {
            QVERIFY2(!folder.exists(leftName(i)), qPrintable(leftName(i)));
        }
        QVERIFY(first > 0 && first < kLeft);
    }

    // Pictures of 8 MiB one after the other keep the folder within its bound; the one a widget
    // shows stays even when everything else in the folder is newer.
    void shownPicturesStay()
    {
        // The rest of the earlier run's files used after the shown picture: it is the oldest now.
        for (int i = 0; i < kLeft; ++i) {
            imageFolderBound()->use(QDir(imageFolderPath()).filePath(leftName(i)));
        }
        QWidget other;
        other.setObjectName(QStringLiteral("pic"));
        other.resize(40, 40);
        for (int i = 0; i < 8; ++i) {
            const QString path = QStringLiteral("/pic/large-%1.png").arg(i);
            QVERIFY(bind(&other, path));
            QVERIFY2(folderBytes() <= kBound, qPrintable(QString::number(folderBytes() / kMiB)));
            QVERIFY(QFile::exists(crop(path)));
        }
        QVERIFY(QFile::exists(crop(QStringLiteral("/pic/first.png"))));
        QVERIFY(_shown.styleSheet().contains(crop(QStringLiteral("/pic/first.png"))));
        // Its download was not shown: it went as the oldest.
        QVERIFY(!QFile::exists(cached(QStringLiteral("/pic/first.png"))));
    }
};

TUVO_TEST_MAIN_GUI(TestPictureCache)
#include "tst_PictureCache.moc"
