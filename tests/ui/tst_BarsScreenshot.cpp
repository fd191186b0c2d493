// Lays the title, left and bottom bars out as the main window does, plays a demo sound with its
// cover, opens the volume pop-up and photographs the screen. With TUVO_SCREENSHOT set to a file
// name the picture is kept there (bars-screenshot.sh does this) for a person to look at.
#include "DemoPictures.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "ScreenshotScene.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "media/TuvoMediaManager.h"
#include "shell/TuvoSlider.h"
#include "shell/TuvoVolumeWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"

#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace mediatest;

class TestBarsScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void barsAndVolumePopup()
    {
        useSilentPlayer();
        LocalService service;
        QVERIFY(service.start());
        // Points the API base at the local service, from which the sound, the cover and the avatar
        // are fetched.
        AppConfig::setValue(AppConfig::ApiBase, service.baseUrl());
        // Fails when ffmpeg could not make the demo sound.
        QVERIFY(screenshotscene::serveCoveredSound(&service));

        TuvoMediaManager media;
        media.init();
        // Id "1" matches sound 1 served by the local service.
        media.addItemToPlayList(
            PlayListItem{QStringLiteral("1"), QStringLiteral("演示歌曲 1"), 1, QStringLiteral("00:30")}, 0);
        QWidget window;
        const screenshotscene::Bars bars = screenshotscene::layOutBars(&window, &media, QPoint(100, 100));
        TuvoWidgetTitle* title = bars.title;
        TuvoWidgetLeft* left = bars.left;
        TuvoWidgetBottom* bottom = bars.bottom;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        left->setBtnState(WEB_PAGE_BELL);
        title->loadHeadPic(service.baseUrl() + DemoPictures::avatarPath());

        QSignalSpy playing(media.player(), &VlcMediaManager::signal_mediaPlaying);
        media.slot_soundPlayDo(1, false);
        // Up to 20 seconds for playback to start.
        QVERIFY(playing.wait(20000));
        auto* cover = bottom->findChild<QWidget*>(QStringLiteral("widgetPicBack"));
        // Waits until the cover widget's style sheet carries the ".40_40" text, so the cover is
        // drawn before the shot.
        QTRY_VERIFY_WITH_TIMEOUT(cover->styleSheet().contains(QStringLiteral(".40_40")), 10000);
        QSignalSpy progress(&media, &TuvoMediaManager::signal_updatePlayProgress);
        // One progress update, so the bottom bar shows a position before the shot.
        QVERIFY(progress.wait(5000));

        QTest::mouseClick(bottom->findChild<QPushButton*>(QStringLiteral("pushButtonVolume")),
                          Qt::LeftButton);
        QPointer<TuvoVolumeWidget> volume = bottom->volumeWidget();
        QVERIFY(volume);
        QVERIFY(QTest::qWaitForWindowExposed(volume));
        volume->volumeSlider()->setValue(65);
        QTest::qWait(300); // let the covers and the pop-up paint

        // grabWindow(0) grabs the whole screen, so the separate volume pop-up is captured too.
        const QImage shot = window.screen()->grabWindow(0).toImage();
        QVERIFY(!shot.isNull());
        const QPoint popupCentre = volume->geometry().center();
        // Samples 12 px right of the pop-up's centre and expects the pop-up's light grey to be
        // painted there.
        const QColor popupColour = shot.pixelColor(popupCentre.x() + 12, popupCentre.y());
        QCOMPARE(popupColour, QColor(248, 248, 248));
        QTemporaryDir dir;
        // Without TUVO_SCREENSHOT the picture goes into the temporary folder and is deleted with
        // it.
        const QString path = qEnvironmentVariableIsSet("TUVO_SCREENSHOT")
                                 ? qEnvironmentVariable("TUVO_SCREENSHOT")
                                 : dir.filePath(QStringLiteral("bars.png"));
        // The window sits at (100, 100) and measures 1000 x 650, so a crop from (80, 80) of 1040 x
        // 690 keeps a 20 px margin on every side.
        QVERIFY(shot.copy(QRect(80, 80, 1040, 690)).save(path));
    }
};

TUVO_TEST_MAIN_GUI(TestBarsScreenshot)
#include "tst_BarsScreenshot.moc"
