// Photographs the mini player (at rest and under the mouse, playing a demo sound with its cover),
// the close prompt and the update window with a download under way. With TUVO_SCREENSHOT_DIR set
// to a folder the pictures are kept there (tray-screenshot.sh does this) for a person to look at.
#include "DemoPictures.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "ScreenshotScene.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "ui/TuvoCloseHint.h"
#include "ui/TuvoMiniPlayWidget.h"
#include "ui/TuvoUpdateAppMgr.h"

#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace mediatest;

class TestTrayScreenshot : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _dir;
    QString _folder;

    // The window as it shows on the screen, translucent corners and all, kept under name.
    QImage shoot(QWidget* window, const char* name)
    {
        // The wait also lets the window finish moving to where it was placed, so frameGeometry()
        // below is the one that is on the screen.
        QTest::qWait(300); // let pictures and style sheets paint
        // A 10-pixel margin on every side takes in the translucent corners and a strip of what
        // lies behind them; a frame at (200,200) sized 300x100 is grabbed as (190,190) sized
        // 320x120.
        const QRect frame = window->frameGeometry().adjusted(-10, -10, 10, 10);
        const QImage shot =
            window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        const QString path = _folder + QLatin1Char('/') + QLatin1String(name);
        if (!shot.save(path)) {
            qWarning("cannot save %s", qPrintable(path));
        }
        // The picture is returned even when saving fails, so the callers' colour checks still run
        // and only a warning marks the lost file.
        return shot;
    }

    // The shot starts 10 pixels above and left of the frame, so the child's centre in window
    // coordinates is shifted by (10,10) to land on the same pixel of the picture.
    static QColor colourAt(const QImage& shot, const QWidget* window, const QWidget* child)
    {
        const QPoint p = child->mapTo(window, child->rect().center()) + QPoint(10, 10);
        return shot.pixelColor(p);
    }

private slots:
    void initTestCase()
    {
        // The temporary folder is checked even when TUVO_SCREENSHOT_DIR is set.
        QVERIFY(_dir.isValid());
        _folder = qEnvironmentVariableIsSet("TUVO_SCREENSHOT_DIR")
                      ? qEnvironmentVariable("TUVO_SCREENSHOT_DIR")
                      : _dir.path();
        QVERIFY(QDir().mkpath(_folder));
        // A grey desktop, so that the windows' own edges show.
        auto* desktop = new QWidget;
        desktop->setStyleSheet(QStringLiteral("background:#8a9aa8;"));
        // Staying on the bottom keeps this backdrop under every window the later tests show, and
        // it is never closed, so it stays behind them for the whole run.
        desktop->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        desktop->setGeometry(QGuiApplication::primaryScreen()->geometry());
        desktop->show();
        QVERIFY(QTest::qWaitForWindowExposed(desktop));
    }

    void miniPlayer()
    {
        useSilentPlayer();
        LocalService service;
        QVERIFY(service.start());
        // The API base must point at the local service before the media manager is set up and asks
        // for anything.
        AppConfig::setValue(AppConfig::ApiBase, service.baseUrl());
        QVERIFY(screenshotscene::serveCoveredSound(&service));
        TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
        media->init();
        // The play-list entry has id 1, the id that slot_soundPlayDo asks for below.
        media->addItemToPlayList(
            PlayListItem{QStringLiteral("1"), QStringLiteral("演示歌曲 1"), 1, QStringLiteral("00:30")}, 0);

        TuvoMiniPlayWidget mini;
        mini.move(200, 200);
        mini.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mini));
        // The spy exists before playback is asked for, so a signal sent at once is not missed.
        QSignalSpy playing(media->player(), &VlcMediaManager::signal_mediaPlaying);
        media->slot_soundPlayDo(1, false);
        QVERIFY(playing.wait(20000));
        auto* cover = mini.findChild<QWidget*>(QStringLiteral("widgetPicBack"));
        // The shot waits until the cover's style sheet names a 40_40 picture, so it shows the
        // cover rather than an empty box.
        QTRY_VERIFY_WITH_TIMEOUT(cover->styleSheet().contains(QStringLiteral(".40_40")), 10000);
        const QImage rest = shoot(&mini, "mini-player.png");
        // The window's white face behind the name.
        QCOMPARE(colourAt(rest, &mini, mini.findChild<QWidget*>(QStringLiteral("widgetRight"))),
                 QColor(255, 255, 255));
        // An Enter event sent straight to the window gives the hover look without moving the real
        // mouse.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&mini, &enter);
        shoot(&mini, "mini-player-hover.png");
        media->mediaStop();
    }

    void closePrompt()
    {
        // The prompt sets WA_DeleteOnClose (the close-prompt test checks it), so the close() below
        // also deletes it.
        auto* hint = new TuvoCloseHint;
        hint->move(300, 200);
        hint->show();
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        const QImage shot = shoot(hint, "close-prompt.png");
        // name() gives #rrggbb with no alpha, so only the colour itself is compared.
        QCOMPARE(colourAt(shot, hint, hint->findChild<QPushButton*>(QStringLiteral("pushButton"))).name(),
                 QStringLiteral("#6ed56c"));
        hint->close();
    }

    void updateWindow()
    {
        auto* window = new TuvoUpdateAppMgr;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The slot is called by name; invokeMethod returns false when no slot with this name and
        // these argument types exists.
        QVERIFY(QMetaObject::invokeMethod(window, "slot_downloadProgress_download", Q_ARG(double, 42.7),
                                          Q_ARG(qlonglong, 427), Q_ARG(qlonglong, 1000)));
        // 42.7 percent shows as 42, so the value is cut, not rounded to 43.
        QCOMPARE(window->progress(), 42);
        const QImage shot = shoot(window, "update-window.png");
        QWidget* slider = window->findChild<QWidget*>(QStringLiteral("widgetSlider"));
        // Four pixels in from the slider's lower-left corner, plus the 10-pixel margin of the
        // shot.
        const QPoint corner = slider->mapTo(window, QPoint(4, slider->height() - 4)) + QPoint(10, 10);
        QCOMPARE(shot.pixelColor(corner), QColor(233, 233, 233));
        window->close();
    }
};

TUVO_TEST_MAIN_GUI(TestTrayScreenshot)
#include "tst_TrayScreenshot.moc"
