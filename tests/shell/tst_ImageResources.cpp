#include "TestMain.h"
#include "shell/ImageResources.h"

#include <QDirIterator>
#include <QImageReader>
#include <QMovie>

class tst_ImageResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPictureLoads();
    void boundSizes_data();
    void boundSizes();
    void loadingAnimation();
};

void tst_ImageResources::initTestCase()
{
    initImageResources();
    initImageResources(); // harmless twice
}

void tst_ImageResources::everyPictureLoads()
{
    int count = 0;
    QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + QLatin1String(": ") + reader.errorString()));
        ++count;
    }
    // The shell's windows, bars, pop-ups and the tray menu name well over a hundred.
    QVERIFY2(count > 100, qPrintable(QString::number(count)));
}

void tst_ImageResources::boundSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    // Sizes the windows rely on: backgrounds stretched 1:1 on ordinary screens, the picture toast.
    QTest::newRow("message box") << ":/images/msgBox_bk.png" << QSize(360, 280);
    QTest::newRow("saved box") << ":/images/bellSave.png" << QSize(420, 320);
    QTest::newRow("how-to-use box") << ":/images/alert_background.png" << QSize(500, 480);
    QTest::newRow("how-to-use picture") << ":/images/bellUseInfo.png" << QSize(395, 290);
    QTest::newRow("add-to-play-list toast") << ":/images/prompt.png" << QSize(177, 40);
    QTest::newRow("login picture") << ":/images/Bg_pc_login.png" << QSize(422, 567);
    QTest::newRow("title logo") << ":/images/logo.png" << QSize(77, 29);
    QTest::newRow("search box") << ":/images/search_bk.png" << QSize(240, 26);
    QTest::newRow("play-list pop-up") << ":/images/ms_ls_bk.png" << QSize(380, 450);
    QTest::newRow("user menu") << ":/images/user_bk.png" << QSize(230, 147);
    QTest::newRow("search pop-up") << ":/images/SearchBack.png" << QSize(236, 480);
    QTest::newRow("coin") << ":/images/globPic.png" << QSize(16, 16);
    QTest::newRow("saved mark") << ":/images/finished.png" << QSize(20, 20);
    QTest::newRow("playing mark") << ":/images/playing.png" << QSize(15, 15);
}

void tst_ImageResources::boundSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QCOMPARE(QImage(path).size(), size);
}

void tst_ImageResources::loadingAnimation()
{
    QMovie movie(QStringLiteral(":/images/waite.gif"));
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
    QVERIFY(movie.jumpToFrame(0));
    QCOMPARE(movie.currentImage().size(), QSize(60, 60));
    // Transparent around the dots.
    QCOMPARE(movie.currentImage().pixelColor(30, 30).alpha(), 0);
    const QImage first = movie.currentImage();
    for (int i = 0; i < movie.frameCount() / 2; ++i) {
        QVERIFY(movie.jumpToNextFrame());
    }
    QVERIFY(movie.currentImage() != first);
}

TUVO_TEST_MAIN_GUI(tst_ImageResources)
#include "tst_ImageResources.moc"
