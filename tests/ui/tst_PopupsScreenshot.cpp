// Lays the bars out as the main window does and photographs each pop-up on them, against the
// local service's demo data: the search pop-up below the typed box, the user menu below the
// picture, and the play-list pop-up on each of its three tabs with a demo sound playing. With
// TUVO_SCREENSHOT_DIR set to a folder the pictures are kept there (popups-screenshot.sh does this)
// for a person to look at.
#include "DemoPictures.h"
#include "DemoPlayLists.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "ScreenshotScene.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "shell/ClickedLabel.h"
#include "ui/LikePlayListWidget.h"
#include "ui/MusicListWidget.h"
#include "ui/OffLinePlayLIstWidget.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/UserWidget.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace mediatest;

class TestPopupsScreenshot : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _scratch;
    QString _folder;
    QWidget* _window = nullptr;

    // The window and the pop-up together, kept as NAME.png; the pop-up must show more than one
    // colour (a real picture, not an empty box).
    bool keep(const QString& name, QWidget* popup)
    {
        QTest::qWait(300); // let the rows and pictures paint
        const QImage shot = _window->screen()->grabWindow(0).toImage();
        const QRect area = (_window->frameGeometry() | popup->frameGeometry()).adjusted(-20, -20, 20, 20);
        const QImage part = shot.copy(popup->frameGeometry());
        QSet<QRgb> colours;
        for (int y = 0; y < part.height(); y += 3) {
            for (int x = 0; x < part.width(); x += 3) {
                colours.insert(part.pixel(x, y));
            }
        }
        if (colours.size() < 8) {
            qWarning("%s: only %d colours", qPrintable(name), int(colours.size()));
            return false;
        }
        return shot.copy(area).save(QDir(_folder).filePath(name + QStringLiteral(".png")));
    }

    static bool waitForList(ServicePlayListPage* page)
    {
        const QList<EntityNetworkReplyHolder*> holders = page->findChildren<EntityNetworkReplyHolder*>();
        if (holders.isEmpty()) {
            return false;
        }
        QSignalSpy done(holders.last(), &QObject::destroyed);
        return done.wait(10000) && page->list()->count() > 0;
    }

private slots:
    void popups()
    {
        _folder = qEnvironmentVariableIsSet("TUVO_SCREENSHOT_DIR")
                      ? qEnvironmentVariable("TUVO_SCREENSHOT_DIR")
                      : _scratch.path();
        QVERIFY(QDir().mkpath(_folder));
        useSilentPlayer();
        LocalService service;
        DemoPictures::install(&service);
        DemoPlayLists::installDemo(&service, DemoSounds::installDemo(&service));
        QVERIFY(service.start());
        AppConfig::setValue(AppConfig::ApiBase, service.baseUrl());

        TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
        media->init();
        QWidget window;
        _window = &window;
        const screenshotscene::Bars bars = screenshotscene::layOutBars(&window, media, QPoint(120, 120));
        TuvoWidgetTitle* title = bars.title;
        TuvoWidgetBottom* bottom = bars.bottom;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        title->loadHeadPic(service.baseUrl() + DemoPictures::avatarPath());
        media->slot_soundPlayListDo(QJsonArray{1, 4, 5, 6, 7, 2, 3});
        QSignalSpy playing(media->player(), &VlcMediaManager::signal_mediaPlaying);
        QVERIFY(playing.wait(20000));
        auto* cover = bottom->findChild<QWidget*>(QStringLiteral("widgetPicBack"));
        QTRY_VERIFY_WITH_TIMEOUT(cover->styleSheet().contains(QStringLiteral(".40_40")), 10000);

        // The search pop-up below the box, as the main window places it.
        auto* box = title->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        box->setText(QStringLiteral("演示"));
        auto* search = new TuvoSearchWidget(&window);
        QPointer<TuvoSearchWidget> searchGuard(search);
        search->setSearchText(box->text());
        search->move(title->searchPopupPos());
        QTRY_VERIFY_WITH_TIMEOUT(search->isVisible(), 10000);
        QVERIFY(search->resultList()->count() >= 8);
        QVERIFY(keep(QStringLiteral("search"), search));
        search->close();
        QTRY_VERIFY(searchGuard.isNull());

        // The user menu where the title bar puts it.
        QPointer<UserWidget> menu;
        connect(title, &TuvoWidgetTitle::signal_clickUserWidget, this, [&](QPoint at) {
            menu = new UserWidget(&window);
            menu->move(at);
            menu->showAndActivate();
        });
        QTest::mouseClick(title->findChild<ClickedLabel*>(QStringLiteral("labelHead")), Qt::LeftButton);
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QVERIFY(keep(QStringLiteral("user-menu"), menu));
        menu->close();

        // The play-list pop-up on each tab.
        QTest::mouseClick(bottom->findChild<QPushButton*>(QStringLiteral("pushButtonPlayList")),
                          Qt::LeftButton);
        QPointer<MusicListWidget> list = bottom->playListWidget();
        QVERIFY(list);
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QVERIFY(keep(QStringLiteral("playlist-current"), list));
        QTest::mouseClick(list->likeTab(), Qt::LeftButton);
        QVERIFY(waitForList(list->likePage()));
        QVERIFY(keep(QStringLiteral("playlist-liked"), list));
        QTest::mouseClick(list->offlineTab(), Qt::LeftButton);
        QVERIFY(waitForList(list->offlinePage()));
        QVERIFY(keep(QStringLiteral("playlist-offline"), list));
        bottom->closePlayListWidget();
        media->mediaStop();
    }
};

TUVO_TEST_MAIN_GUI(TestPopupsScreenshot)
#include "tst_PopupsScreenshot.moc"
