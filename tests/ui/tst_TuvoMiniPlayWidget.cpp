// The mini player on the real media manager and a silent libVLC, against the local service with
// generated sounds and covers: it follows what the manager announces (also while hidden) and its
// buttons drive the manager.
#include "DemoPictures.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "core/Settings.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "shell/SystemTray.h"
#include "shell/TuvoSlider.h"
#include "shell/TuvoVolumeWidget.h"
#include "ui/TuvoMiniPlayWidget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <memory>

using namespace mediatest;

namespace {
// This name contains markup and an ampersand and is given to sound 1. followsATrackWhileHidden
// checks that the label shows it literally, as plain text.
const QString kTrickyName = QStringLiteral("<b>Bold</b> & 演示");
// A service's sound of a name just under the answer's bound (4 MiB).
const int kLongNameSound = 9;
// The name is a five-character prefix plus 4 MiB − 8192 'n' characters, so the service's answer
// stays under its 4 MiB bound.
QString longName()
{
    return QStringLiteral("很长的名字") + QString(4 * 1024 * 1024 - 8192, QLatin1Char('n'));
}

// The manager is one shared singleton. The play state, play type, volume and play list it holds
// carry over from one slot to the next.
TuvoMediaManager* media()
{
    return LazySingleton<TuvoMediaManager>::instance();
}
} // namespace

// One widget is created in initTestCase and kept until cleanupTestCase. Slots run in declaration
// order and build on each other; for example, transportDrivesTheManager expects the track started
// in longNameIsShownCut to still be playing.
class TestTuvoMiniPlayWidget : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    std::unique_ptr<TuvoMiniPlayWidget> _mini;

    // The lookup is by object name and defaults to QWidget. The assert stops a debug run at a
    // misspelled name.
    template <typename T = QWidget> T* child(const char* name) const
    {
        T* found = _mini->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found != nullptr);
        return found;
    }
    // Pictures are checked through each widget's style sheet, which names the image file in use.
    QString sheetOf(const char* name) const { return child(name)->styleSheet(); }
    QString nameText() const { return child<QLabel>("labelMusicName")->text(); }
    void click(const char* name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    // The spy is attached to the player before playback is requested, so the playing signal cannot
    // be missed. The result is whether it arrived within 20 s.
    bool play(int id)
    {
        QSignalSpy playing(media()->player(), &VlcMediaManager::signal_mediaPlaying);
        media()->slot_soundPlayDo(id, false);
        return playing.wait(20000);
    }

    // The record has only an id, the name "sound N" and pic_100 set. This is enough for the
    // widget's name, cover and like request.
    soundInfoEntity sound(int id, const QString& cover) const
    {
        soundInfoEntity s;
        s.id = QString::number(id);
        s.name = QStringLiteral("sound %1").arg(id);
        s.pic_100 = cover;
        return s;
    }

private slots:
    void initTestCase()
    {
        // The silent player is chosen before media()->init() below.
        useSilentPlayer();
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        DemoPictures::install(&_service);
        // The DemoSounds object has the service as its QObject parent, so it is freed with the
        // service.
        auto* sounds = new DemoSounds(&_service);
        const QString mp3 = sounds->addGeneratedMp3(QStringLiteral("mini.mp3"), 20);
        QVERIFY(!mp3.isEmpty());
        // Sounds 1 to 3 share one generated mp3 and have covers. Only sound 1 has the tricky name
        // and a like value of 1, which followsATrackWhileHidden expects to see as like1.png.
        for (int id = 1; id <= 3; ++id) {
            sounds->addSound({id, id == 1 ? kTrickyName : QStringLiteral("sound %1").arg(id), 20, mp3,
                              id == 1 ? 1 : 0, _service.baseUrl() + DemoPictures::coverPath(id)});
        }
        // Sound 9 has the long name and no cover.
        sounds->addSound({kLongNameSound, longName(), 20, mp3, 0, QString()});
        // Every like request is accepted with state 1, unless a slot scripts a different answer.
        _service.route("POST", QStringLiteral("/sound/like"),
                       [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); });
        // Removing the catch file and clearing playerInfo lets the manager start with no saved
        // player state before init.
        QFile::remove(catchFilePath());
        writeSetting(QStringLiteral("playerInfo"), QString());
        media()->init();
        // The play list holds ids 1 to 3, with 1 liked. The next and previous buttons move through
        // these entries.
        for (int id = 1; id <= 3; ++id) {
            media()->addItemToPlayList(PlayListItem{QString::number(id), QStringLiteral("s%1").arg(id),
                                                    id == 1 ? 1 : 0, formatDuration(20)},
                                       0);
        }
        _mini.reset(new TuvoMiniPlayWidget);
    }

    // closeButton overrides tray availability per row; -1 is written back after every slot.
    void cleanup() { SystemTray::setAvailableForTesting(-1); }

    void cleanupTestCase()
    {
        // The widget is destroyed first, and playback is stopped after it.
        _mini.reset();
        media()->mediaStop();
    }

    void startsAtRestAndFixedInSize()
    {
        QCOMPARE(_mini->windowTitle(), QStringLiteral("TuvoMiniPlayer"));
        // The size is fixed at 420×64 scaled, because the minimum and maximum sizes are equal.
        // Before any track, the name is "Tuvo" and the picture is the default.
        QCOMPARE(_mini->size(), _mini->scaledSize(420, 64));
        QCOMPARE(_mini->minimumSize(), _mini->maximumSize());
        QCOMPARE(nameText(), QStringLiteral("Tuvo"));
        QVERIFY(sheetOf("widgetPicBack").contains(QStringLiteral("play_moren.png")));
        _mini->show();
        QVERIFY(QTest::qWaitForWindowExposed(_mini.get()));
        // Once shown, only the information part is visible; the transport part stays hidden until
        // hover.
        QVERIFY(!child("widgetLeft")->isVisible());
        QVERIFY(child("widgetPlayInfo")->isVisible());
    }

    // Nothing has played yet: the like button does nothing.
    void likeWaitsForATrack()
    {
        // While the status is still NONE, a click sends no like within 200 ms.
        QCOMPARE(media()->getPlayStatus(), MUESIC_PLAY_NONE);
        _service.clearRequests();
        click("pushButtonLike");
        QTest::qWait(200);
        QVERIFY(_service.requestsTo(QStringLiteral("/sound/like")).isEmpty());
    }

    void hoverSwapsInformationForTransport()
    {
        // Enter and Leave events are sent directly, so no real pointer is needed to swap the two
        // parts.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(_mini.get(), &enter);
        QVERIFY(child("widgetLeft")->isVisible());
        QVERIFY(!child("widgetPlayInfo")->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(_mini.get(), &leave);
        QVERIFY(!child("widgetLeft")->isVisible());
        QVERIFY(child("widgetPlayInfo")->isVisible());
    }

    // A track that starts while the window is hidden shows at once when it opens.
    void followsATrackWhileHidden()
    {
        // The widget is hidden before the track starts. Its label, like, play button and cover
        // must update anyway.
        _mini->hide();
        QVERIFY(play(1));
        QCOMPARE(nameText(), kTrickyName);
        QCOMPARE(child<QLabel>("labelMusicName")->textFormat(), Qt::PlainText);
        QVERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like1.png")));
        QVERIFY(sheetOf("pushButtonPlay").contains(QStringLiteral("pause2.png")));
        // The cover is fetched and stored in the image folder asynchronously, so QTRY waits until
        // the style sheet points there.
        QTRY_VERIFY(sheetOf("widgetPicBack").contains(imageFolderPath()));
        QCOMPARE(_mini->currentSound().id, QStringLiteral("1"));
        _mini->show();
        QVERIFY(QTest::qWaitForWindowExposed(_mini.get()));
    }

    // A label lays its text out on every paint: a name of megabytes is shown cut.
    void longNameIsShownCut()
    {
        QVERIFY(play(kLongNameSound));
        // The shown name is 256 characters: the name's first 255 followed by U+2026. Playing sound
        // 2 afterwards restores a normal name.
        QCOMPARE(nameText().size(), 256);
        QVERIFY(longName().startsWith(nameText().left(255)));
        QCOMPARE(nameText().at(255), QChar(0x2026));
        QVERIFY(play(2));
        QCOMPARE(nameText(), QStringLiteral("sound 2"));
    }

    void signalShows_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("picture");
        // State values 0 to 3, like values 0 and 1, and play types 0 to 2 each map to one picture.
        // Rows run in order, so the unknown type 7 row comes after "loop all" and expects
        // type3.png to remain.
        QTest::newRow("playing") << "state" << 1 << "pushButtonPlay"
                                 << "pause2.png";
        QTest::newRow("paused") << "state" << 2 << "pushButtonPlay"
                                << "play2.png";
        QTest::newRow("stopped") << "state" << 3 << "pushButtonPlay"
                                 << "play2.png";
        QTest::newRow("nothing") << "state" << 0 << "pushButtonPlay"
                                 << "play2.png";
        QTest::newRow("liked") << "like" << 1 << "pushButtonLike"
                               << "like1.png";
        QTest::newRow("not liked") << "like" << 0 << "pushButtonLike"
                                   << "like3.png";
        QTest::newRow("loop one") << "type" << 1 << "pushButtonPlayType"
                                  << "type1.png";
        QTest::newRow("random") << "type" << 2 << "pushButtonPlayType"
                                << "type5.png";
        QTest::newRow("loop all") << "type" << 0 << "pushButtonPlayType"
                                  << "type3.png";
        QTest::newRow("unknown type: unchanged") << "type" << 7 << "pushButtonPlayType"
                                                 << "type3.png";
    }

    void signalShows()
    {
        QFETCH(QString, signal);
        QFETCH(int, value);
        QFETCH(QString, object);
        QFETCH(QString, picture);
        if (signal == QLatin1String("state")) {
            emit media()->signal_updatePlayStates(static_cast<MUESIC_PLAY_STATUS>(value));
        } else if (signal == QLatin1String("like")) {
            emit media()->signal_updateLikePic(value != 0);
            QCOMPARE(_mini->currentSound().is_like, value);
        } else if (value >= 0 && value <= 2) {
            media()->setPlayType(static_cast<CURRING_PLAY_TYPE>(value));
        } else {
            // The picture asks the manager, whatever the signal carries.
            emit media()->signal_changePlayType(static_cast<CURRING_PLAY_TYPE>(value));
        }
        QVERIFY2(sheetOf(qPrintable(object)).contains(picture), qPrintable(sheetOf(qPrintable(object))));
        // The play button is reset to the manager's real status, so a faked state does not leak
        // into later slots.
        emit media()->signal_updatePlayStates(media()->getPlayStatus());
    }

    void transportDrivesTheManager()
    {
        QEvent enter(QEvent::Enter);
        // Hover shows the transport buttons. The track from earlier slots must still be playing.
        QApplication::sendEvent(_mini.get(), &enter);
        QCOMPARE(media()->getPlayStatus(), MUESIC_PLAY_PLAYING);
        click("pushButtonPlay");
        QTRY_COMPARE(media()->getPlayStatus(), MUESIC_PLAY_PAUSED);
        QVERIFY(sheetOf("pushButtonPlay").contains(QStringLiteral("play2.png")));
        click("pushButtonPlay");
        QTRY_COMPARE(media()->getPlayStatus(), MUESIC_PLAY_PLAYING);

        // Loop-all mode makes next move to another entry of the list, and prev return to the first
        // one.
        media()->setPlayType(CURRING_PLAY_LOOP_ALL);
        const QString first = media()->getCurrentSoundId();
        {
            // Each spy lives only inside its block, so the second wait sees only the start caused
            // by prev.
            QSignalSpy started(media(), &TuvoMediaManager::signal_startPlayMusic);
            click("pushButtonNext");
            QVERIFY(started.wait(20000));
        }
        const QString next = media()->getCurrentSoundId();
        QVERIFY(next != first);
        // The name follows the new track: sound 1 shows the tricky name, and any other id shows
        // "sound N".
        QCOMPARE(nameText(), media()->getCurrentSoundId() == QLatin1String("1")
                                 ? kTrickyName
                                 : QStringLiteral("sound %1").arg(next));
        {
            QSignalSpy started(media(), &TuvoMediaManager::signal_startPlayMusic);
            click("pushButtonPrev");
            QVERIFY(started.wait(20000));
        }
        QCOMPARE(media()->getCurrentSoundId(), first);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(_mini.get(), &leave);
    }

    void playTypeButtonCycles()
    {
        // Starting from loop-all, each click steps to loop-one, then random, then loop-all again.
        media()->setPlayType(CURRING_PLAY_LOOP_ALL);
        for (CURRING_PLAY_TYPE expected :
             {CURRING_PLAY_LOOP_ONE, CURRING_PLAY_RANDOM, CURRING_PLAY_LOOP_ALL}) {
            click("pushButtonPlayType");
            QCOMPARE(media()->getPlayType(), expected);
        }
    }

    void likeFlipsAndTellsTheService()
    {
        // The request carries the current sound's id. is_like then flips to the opposite value,
        // and the picture follows.
        const QString id = _mini->currentSound().id;
        const int before = _mini->currentSound().is_like;
        _service.clearRequests();
        click("pushButtonLike");
        // Other requests may come meanwhile (a track that ended): wait for this one.
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 1);
        const QList<LocalRequest> likes = _service.requestsTo(QStringLiteral("/sound/like"));
        QCOMPARE(likes.first().field(QStringLiteral("sound_id")), id);
        QTRY_COMPARE(_mini->currentSound().is_like, before == 0 ? 1 : 0);
        // The picture follows the service's answer.
        QTRY_VERIFY(sheetOf("pushButtonLike")
                        .contains(before == 0 ? QStringLiteral("like1.png") : QStringLiteral("like3.png")));
    }

    // A like the service refuses changes neither the picture nor the record: the next click asks
    // for the same again.
    void refusedLikeIsAskedAgain()
    {
        // The like path is scripted to refuse once with state 0. wanted is the value that both the
        // refused click and the repeated click must ask for.
        const int before = _mini->currentSound().is_like;
        const QString wanted = QString::number(before == 0 ? 1 : 0);
        const QString shown = sheetOf("pushButtonLike");
        _service.script(QStringLiteral("/sound/like"), LocalResponse::json(0, QStringLiteral("no")), 1);
        _service.clearRequests();
        click("pushButtonLike");
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 1);
        // The refusal has been heard once its holder is gone.
        QTRY_VERIFY(media()->findChildren<EntityNetworkReplyHolder*>().isEmpty());
        QCOMPARE(_mini->currentSound().is_like, before);
        QCOMPARE(sheetOf("pushButtonLike"), shown);
        click("pushButtonLike");
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 2);
        const QList<LocalRequest> likes = _service.requestsTo(QStringLiteral("/sound/like"));
        QCOMPARE(likes.at(0).field(QStringLiteral("type")), wanted);
        QCOMPARE(likes.at(1).field(QStringLiteral("type")), wanted);
        // The second click hits the normal route, which accepts it, so the record and the picture
        // finally change.
        QTRY_COMPARE(_mini->currentSound().is_like, wanted.toInt());
        QVERIFY(sheetOf("pushButtonLike") != shown);
    }

    // (where the mini player is) The pop-up sits over its button, and never past the edge of the
    // screen's available area: at the top it comes down to the edge.
    void volumePopUpOverItsButton_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("in the middle") << QPoint(700, 500);
        QTest::newRow("at the top of the screen") << QPoint(700, 0);
    }

    void volumePopUpOverItsButton()
    {
        QFETCH(QPoint, at);
        // The widget is moved and the move confirmed first, because the pop-up is placed from the
        // button's global position.
        _mini->move(at);
        QTRY_COMPARE(_mini->pos(), at);
        media()->setVolume(40);
        click("pushButtonVolume");
        QPointer<TuvoVolumeWidget> popup = _mini->volumeWidget();
        QVERIFY(popup);
        QCOMPARE(popup->volumeSlider()->value(), 40);
        auto* button = child<QPushButton>("pushButtonVolume");
        const QPoint g = button->mapToGlobal(QPoint(0, 0));
        // The pop-up is centred on the button, with its bottom edge 6 px above the button's top.
        // With the button top at 550 and a pop-up height of 120, y = 550 − 119 − 6 = 425; the top
        // of the available area clamps this upward.
        const QPoint over(g.x() + button->width() / 2 - popup->width() / 2,
                          g.y() - (popup->height() - 1) - 6);
        const QRect area = _mini->screen()->availableGeometry();
        QCOMPARE(popup->pos(), QPoint(over.x(), qMax(over.y(), area.top())));
        QVERIFY(area.contains(popup->geometry()));
        // A second click while it is open opens no second one.
        click("pushButtonVolume");
        QCOMPARE(_mini->volumeWidget(), popup.data());
        popup->volumeSlider()->setValue(70);
        QCOMPARE(media()->getVolume(), 70);
        // The pop-up tells its owner when it loses activation; the owner closes it at once.
        emit popup->signal_clickBlankArea();
        QTRY_VERIFY(!popup);
        QVERIFY(!_mini->volumeWidget());
    }

    // Covers of two tracks arrive out of order: the later track's cover stays.
    void newestCoverWins()
    {
        const QByteArray picture = DemoPictures::png(100, 100, Qt::red, Qt::blue);
        // The slow cover arrives 1500 ms late, after the quick cover for the later track. The 2 s
        // wait lets it arrive and be ignored.
        _service.route("GET", QStringLiteral("/media/slow.png"), [picture](const LocalRequest&) {
            return LocalResponse::late(LocalResponse::raw(200, picture, "image/png"), 1500);
        });
        const QString late = _service.baseUrl() + QStringLiteral("/media/slow.png");
        const QString quick = _service.baseUrl() + DemoPictures::coverPath(2);
        emit media()->signal_startPlayMusic(sound(7, late));
        emit media()->signal_startPlayMusic(sound(8, quick));
        // The cover is identified in the style sheet by the MD5 hex digest of its URL.
        QTRY_VERIFY(sheetOf("widgetPicBack").contains(md5Hex(quick)));
        QTest::qWait(2000);
        QVERIFY(sheetOf("widgetPicBack").contains(md5Hex(quick)));
        QCOMPARE(nameText(), QStringLiteral("sound 8"));
    }

    void playListClearedKeepsTheRecord()
    {
        // Clearing the play list resets the name and picture but keeps the record. The like click
        // therefore still sends sound_id 2.
        emit media()->signal_startPlayMusic(sound(2, QString()));
        emit media()->signal_playListClear();
        QCOMPARE(nameText(), QStringLiteral("Tuvo"));
        QVERIFY(sheetOf("widgetPicBack").contains(QStringLiteral(":/images/play_moren.png")));
        QCOMPARE(_mini->currentSound().id, QStringLiteral("2"));
        _service.clearRequests();
        click("pushButtonLike");
        QVERIFY(_service.waitForRequests(1));
        QCOMPARE(
            _service.requestsTo(QStringLiteral("/sound/like")).value(0).field(QStringLiteral("sound_id")),
            QStringLiteral("2"));
    }

    void backToTheFullWindow()
    {
        // The click emits WIDGET_SHOW_NORMAL once and does not hide the mini player itself.
        QSignalSpy mode(_mini.get(), &TuvoMiniPlayWidget::signal_clickWidgetShowType);
        click("pushButtonChangeModel");
        QCOMPARE(mode.size(), 1);
        QCOMPARE(mode.at(0).at(0).value<WIDGET_SHOW_TYPE>(), WIDGET_SHOW_NORMAL);
        QVERIFY(_mini->isVisible());
    }

    // (tray, another window shown) -> the mini player hides, or minimises so it can be found again.
    void closeButton_data()
    {
        // The widget hides unless there is no tray and no other window; in that case it is
        // minimised instead. Playback keeps going in every row.
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("otherWindow");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("tray") << true << false << true;
        QTest::newRow("tray, another window") << true << true << true;
        QTest::newRow("no tray, another window") << false << true << true;
        QTest::newRow("no tray, alone: minimised") << false << false << false;
    }

    void closeButton()
    {
        QFETCH(bool, tray);
        QFETCH(bool, otherWindow);
        QFETCH(bool, hidden);
        SystemTray::setAvailableForTesting(tray ? 1 : 0);
        // This window lives on the stack and closes when the slot ends. It is shown only in the
        // rows that ask for another window.
        QWidget other;
        if (otherWindow) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
        }
        _mini->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(_mini.get()));
        click("pushButtonClose");
        if (hidden) {
            QVERIFY(!_mini->isVisible());
        } else {
            QVERIFY(_mini->isVisible());
            QTRY_VERIFY(_mini->isMinimized());
        }
        QCOMPARE(media()->getPlayStatus(), MUESIC_PLAY_PLAYING);
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoMiniPlayWidget)
#include "tst_TuvoMiniPlayWidget.moc"
