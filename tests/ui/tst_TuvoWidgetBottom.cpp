// The bottom player bar on the real media manager and a silent libVLC, against the local service
// with generated sounds and cover pictures.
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
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "shell/TuvoSlider.h"
#include "shell/TuvoVolumeWidget.h"
#include "ui/MusicListWidget.h"
#include "ui/TuvoWidgetBottom.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <memory>

using namespace mediatest;

namespace {
const QString kTrickyName = QStringLiteral("<b>Bold</b> & 演示");
// A service's sound of a name just under the answer's bound (4 MiB).
const int kLongNameSound = 9;
QString longName()
{
    return QStringLiteral("很长的名字") + QString(4 * 1024 * 1024 - 8192, QLatin1Char('n'));
}
} // namespace

class TestTuvoWidgetBottom : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    std::unique_ptr<TuvoWidgetBottom> _bar;
    std::unique_ptr<TuvoMediaManager> _media;

    template <typename T = QWidget> T* child(const char* name) const
    {
        T* found = _bar->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found != nullptr);
        return found;
    }
    QString sheetOf(const char* name) const { return child(name)->styleSheet(); }
    QString timeText() const { return child<QLabel>("labelTime")->text(); }
    TuvoSlider* slider() const { return child<TuvoSlider>("playTimeSlider"); }

    // The pop-up at wanted, or moved to the edge of the screen's available area that wanted would
    // cross ("top", "right"), and within that area.
    void checkPlaced(const QWidget* popup, const QPoint& wanted, const QString& edge) const
    {
        const QRect area = _bar->screen()->availableGeometry();
        if (edge == QLatin1String("top")) {
            QCOMPARE(popup->pos(), QPoint(wanted.x(), area.top()));
        } else if (edge == QLatin1String("right")) {
            QCOMPARE(popup->geometry().right(), area.right());
            QCOMPARE(popup->pos().y(), wanted.y());
        } else {
            QCOMPARE(popup->pos(), wanted);
        }
        QVERIFY(area.contains(popup->geometry()));
    }

    // A fresh manager with sounds 1..3 on an empty saved state, and a bar on it, placed at.
    void fresh(const QPoint& at = QPoint(300, 800))
    {
        _bar.reset();
        _media.reset();
        QFile::remove(catchFilePath());
        writeSetting(QStringLiteral("playerInfo"), QString());
        _media.reset(new TuvoMediaManager);
        _media->init();
        for (int id = 1; id <= 3; ++id) {
            _media->addItemToPlayList(PlayListItem{QString::number(id), QStringLiteral("s%1").arg(id),
                                                   id == 1 ? 1 : 0, formatDuration(20)},
                                      0);
        }
        _bar.reset(new TuvoWidgetBottom(_media.get()));
        _bar->resize(1000, 60);
        _bar->move(at);
        _bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(_bar.get()));
        QTRY_COMPARE(_bar->pos(), at);
        _service.clearRequests();
    }

    bool play(int id)
    {
        QSignalSpy playing(_media->player(), &VlcMediaManager::signal_mediaPlaying);
        _media->slot_soundPlayDo(id, false);
        return playing.wait(20000);
    }

    void click(const char* name) { QTest::mouseClick(child(name), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        useSilentPlayer();
        // The play-list pop-up's pages reach the media manager through its lazy singleton.
        LazySingleton<TuvoMediaManager>::instance()->init();
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        DemoPictures::install(&_service);
        _sounds = new DemoSounds(&_service);
        const QString sound = _sounds->addGeneratedMp3(QStringLiteral("bar.mp3"), 20);
        QVERIFY(!sound.isEmpty());
        for (int id = 1; id <= 3; ++id) {
            _sounds->addSound({id, id == 1 ? kTrickyName : QStringLiteral("sound %1").arg(id), 20, sound,
                               id == 1 ? 1 : 0, _service.baseUrl() + DemoPictures::coverPath(id)});
        }
        _sounds->addSound({kLongNameSound, longName(), 20, sound, 0, QString()});
        _service.route("POST", QStringLiteral("/sound/like"),
                       [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); });
    }

    void cleanupTestCase()
    {
        _bar.reset();
        _media.reset();
    }

    // (media manager signal, what the bar shows)
    void signalShows_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("shows");
        QTest::newRow("progress: time") << "progress"
                                        << "labelTime"
                                        << "text=00:07/00:20";
        QTest::newRow("progress: slider") << "progress"
                                          << "playTimeSlider"
                                          << "value=350";
        QTest::newRow("playing: pause picture") << "state 1"
                                                << "pushButtonPlay"
                                                << "sheet~pause2.png";
        QTest::newRow("paused: play picture") << "state 2"
                                              << "pushButtonPlay"
                                              << "sheet~play2.png";
        QTest::newRow("stopped: play picture") << "state 3"
                                               << "pushButtonPlay"
                                               << "sheet~play2.png";
        QTest::newRow("liked") << "like 1"
                               << "pushButtonLike"
                               << "sheet~like1.png";
        QTest::newRow("not liked") << "like 0"
                                   << "pushButtonLike"
                                   << "sheet~like3.png";
        QTest::newRow("type loop all") << "type 0"
                                       << "pushButtonPlayType"
                                       << "sheet~type3.png";
        QTest::newRow("type loop one") << "type 1"
                                       << "pushButtonPlayType"
                                       << "sheet~type1.png";
        QTest::newRow("type random") << "type 2"
                                     << "pushButtonPlayType"
                                     << "sheet~type5.png";
        QTest::newRow("type unknown: unchanged") << "type 7"
                                                 << "pushButtonPlayType"
                                                 << "sheet~type1.png";
        QTest::newRow("cleared: name") << "clear"
                                       << "labelMusicName"
                                       << "text=Tuvo";
        QTest::newRow("cleared: time") << "clear"
                                       << "labelTime"
                                       << "text=00:00/00:00";
        QTest::newRow("cleared: slider") << "clear"
                                         << "playTimeSlider"
                                         << "value=0";
        QTest::newRow("cleared: cover") << "clear"
                                        << "widgetPicBack"
                                        << "sheet~url(\":/images/play_moren.png\")";
    }

    void signalShows()
    {
        QFETCH(QString, signal);
        QFETCH(QString, object);
        QFETCH(QString, shows);
        fresh();
        const QStringList words = signal.split(QLatin1Char(' '));
        const int arg = words.value(1).toInt();
        if (words[0] == QLatin1String("progress")) {
            emit _media->signal_updatePlayProgress(QStringLiteral("00:07/00:20"), 350);
        } else if (words[0] == QLatin1String("state")) {
            emit _media->signal_updatePlayStates(static_cast<MUESIC_PLAY_STATUS>(arg));
        } else if (words[0] == QLatin1String("like")) {
            emit _media->signal_updateLikePic(arg != 0);
        } else if (words[0] == QLatin1String("type")) {
            _media->setPlayType(CURRING_PLAY_LOOP_ONE);
            _media->setPlayType(static_cast<CURRING_PLAY_TYPE>(arg));
        } else {
            emit _media->signal_updatePlayProgress(QStringLiteral("00:07/00:20"), 350);
            emit _media->signal_playListClear();
        }
        QWidget* w = _bar->findChild<QWidget*>(object);
        QVERIFY(w != nullptr);
        const QString expected = shows.mid(shows.indexOf(QRegularExpression(QStringLiteral("[=~]"))) + 1);
        if (shows.startsWith(QLatin1String("text="))) {
            QCOMPARE(qobject_cast<QLabel*>(w)->text(), expected);
        } else if (shows.startsWith(QLatin1String("value="))) {
            QCOMPARE(qobject_cast<QSlider*>(w)->value(), expected.toInt());
        } else {
            QVERIFY2(w->styleSheet().contains(expected), qPrintable(w->styleSheet()));
        }
    }

    // A sound that starts shows its name as text, its cover and its time, and names the window.
    void playingSoundIsShown()
    {
        fresh();
        QSignalSpy named(_bar.get(), &TuvoWidgetBottom::signal_playMusicChange);
        QVERIFY(play(1));
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.at(0).at(0).toString(), kTrickyName);
        auto* name = child<QLabel>("labelMusicName");
        QCOMPARE(name->text(), kTrickyName);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QTRY_VERIFY_WITH_TIMEOUT(sheetOf("widgetPicBack").contains(QStringLiteral(".40_40\")")), 10000);
        QVERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like1.png")));
        QTRY_VERIFY_WITH_TIMEOUT(sheetOf("pushButtonPlay").contains(QStringLiteral("pause2.png")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(elapsedOf(timeText()) >= 1, 10000);
    }

    // The list holds only sounds the service no longer knows when the sound that plays ends: the
    // bar keeps its title and shows play from the first of them that does not play, while the end
    // moves on through them; a whole pass through the list stops playback, and no sound is asked
    // for any more. Its button then plays the current sound again, once more through the list.
    void unknownListEndsStopped_data()
    {
        QTest::addColumn<bool>("press");
        QTest::newRow("the whole list tried") << false;
        QTest::newRow("the button pressed while they are tried") << true;
    }
    void unknownListEndsStopped()
    {
        QFETCH(bool, press);
        fresh();
        QVERIFY(play(2));
        TuvoCurrPlayListManager* list = _media->getPlayListManager();
        for (const char* id : {"1", "2", "3"}) {
            list->remove(QString::fromLatin1(id));
        }
        for (int id = 900; id <= 903; ++id) {
            list->insertItem(PlayListItem{QString::number(id), QStringLiteral("gone"), 0, formatDuration(20)},
                             QString());
        }
        _service.clearRequests();
        _media->mediaSeek(950); // its end comes soon
        const auto asked = [this] { return _service.requestsTo(QStringLiteral("/sound/info")).size(); };
        QTRY_VERIFY_WITH_TIMEOUT(asked() >= 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sheetOf("pushButtonPlay").contains(QStringLiteral("play2.png")), 10000);
        QCOMPARE(child<QLabel>("labelMusicName")->text(), QStringLiteral("sound 2"));
        if (press) {
            const int before = asked();
            const QString current = _media->getCurrentSoundId();
            click("pushButtonPlay");
            // A try that was on its way when the button was pressed may reach the service first.
            const auto askedForCurrent = [this, before, &current] {
                const auto since = _service.requestsTo(QStringLiteral("/sound/info")).mid(before);
                return std::any_of(since.begin(), since.end(), [&current](const LocalRequest& r) {
                    return r.field(QStringLiteral("sound_id")) == current;
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(askedForCurrent(), 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(_media->getPlayStatus(), MUESIC_PLAY_STOPPED, 30000);
        QVERIFY(sheetOf("pushButtonPlay").contains(QStringLiteral("play2.png")));
        const int before = asked();
        QVERIFY(before <= (press ? 9 : 4));
        QTest::qWait(3000);
        QCOMPARE(asked(), before);
        QVERIFY(sheetOf("pushButtonPlay").contains(QStringLiteral("play2.png")));
    }

    // A label lays its text out on every paint: a name of megabytes is shown cut, and the window's
    // title and the tray get the same.
    void longNameIsShownCut()
    {
        fresh();
        QSignalSpy named(_bar.get(), &TuvoWidgetBottom::signal_playMusicChange);
        QVERIFY(play(kLongNameSound));
        const QString shown = child<QLabel>("labelMusicName")->text();
        QCOMPARE(shown.size(), 256);
        QVERIFY(longName().startsWith(shown.left(255)));
        QCOMPARE(shown.at(255), QChar(0x2026));
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.at(0).at(0).toString(), shown);
    }

    // (click, what the manager is asked)
    void clickAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("asked");
        QTest::newRow("play toggles pause") << "pushButtonPlay"
                                            << "paused";
        QTest::newRow("next") << "pushButtonNext"
                              << "another sound";
        QTest::newRow("previous") << "pushButtonPrev"
                                  << "another sound";
        QTest::newRow("play type") << "pushButtonPlayType"
                                   << "loop one";
        QTest::newRow("like") << "pushButtonLike"
                              << "unlike 1";
        QTest::newRow("delete") << "pushButtonDelete"
                                << "1 removed";
        QTest::newRow("cover") << "pushButtonPlayPic"
                               << "info of 1";
    }

    void clickAsks()
    {
        QFETCH(QString, button);
        QFETCH(QString, asked);
        fresh();
        QVERIFY(play(1));
        QSignalSpy started(_media.get(), &TuvoMediaManager::signal_startPlayMusic);
        QSignalSpy info(_bar.get(), &TuvoWidgetBottom::signal_clickMusicInfo);
        _service.clearRequests();
        click(button.toLatin1().constData());
        if (asked == QLatin1String("paused")) {
            QTRY_COMPARE(_media->getPlayStatus(), MUESIC_PLAY_PAUSED);
        } else if (asked == QLatin1String("another sound")) {
            QVERIFY(started.wait(10000));
            QVERIFY(_media->getCurrentSoundId() != QLatin1String("1"));
        } else if (asked == QLatin1String("loop one")) {
            QCOMPARE(_media->getPlayType(), CURRING_PLAY_LOOP_ONE);
            QVERIFY(sheetOf("pushButtonPlayType").contains(QStringLiteral("type1.png")));
        } else if (asked == QLatin1String("unlike 1")) {
            QVERIFY(_service.waitForRequests(1));
            const LocalRequest like = _service.requestsTo(QStringLiteral("/sound/like")).value(0);
            QVERIFY2(like.body.contains("sound_id=1") && like.body.contains("type=0"), like.body.constData());
            // The mark follows the service's answer.
            QTRY_VERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like3.png")));
        } else if (asked == QLatin1String("1 removed")) {
            QTRY_VERIFY(!_media->getPlayListManager()->contains(QStringLiteral("1")));
        } else {
            QCOMPARE(info.size(), 1);
            QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("1"));
        }
    }

    // A like the service refuses changes neither the picture nor the record: the next click asks
    // for the same again, and one taken shows.
    void refusedLikeIsAskedAgain()
    {
        fresh();
        QVERIFY(play(1)); // liked
        _service.script(QStringLiteral("/sound/like"), LocalResponse::json(0, QStringLiteral("no")), 1);
        _service.clearRequests();
        click("pushButtonLike");
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 1);
        // The refusal has been heard once its holder is gone.
        QTRY_VERIFY(_media->findChildren<EntityNetworkReplyHolder*>().isEmpty());
        QVERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like1.png")));
        QCOMPARE(_media->getPlayListManager()->getItem(QStringLiteral("1")).like, 1);
        click("pushButtonLike");
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 2);
        const QList<LocalRequest> likes = _service.requestsTo(QStringLiteral("/sound/like"));
        QCOMPARE(likes.at(0).field(QStringLiteral("type")), QStringLiteral("0"));
        QCOMPARE(likes.at(1).field(QStringLiteral("type")), QStringLiteral("0"));
        QTRY_VERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like3.png")));
        QCOMPARE(_media->getPlayListManager()->getItem(QStringLiteral("1")).like, 0);
        // Shown, kept and asked agree from then on.
        click("pushButtonLike");
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 3);
        QCOMPARE(_service.requestsTo(QStringLiteral("/sound/like")).at(2).field(QStringLiteral("type")),
                 QStringLiteral("1"));
        QTRY_VERIFY(sheetOf("pushButtonLike").contains(QStringLiteral("like1.png")));
    }

    // Before anything played: id "0", so delete, like and the cover button ask nothing; on a
    // sound page the cover button goes back.
    void nothingLoadedAsksNothing()
    {
        fresh();
        QSignalSpy info(_bar.get(), &TuvoWidgetBottom::signal_clickMusicInfo);
        QSignalSpy back(_bar.get(), &TuvoWidgetBottom::signal_webGotoBack);
        click("pushButtonDelete");
        click("pushButtonLike");
        click("pushButtonPlayPic");
        QCOMPARE(_media->getPlayListManager()->count(), 3);
        QCOMPARE(info.size(), 0);
        QVERIFY(!_service.waitForRequests(1, 300));
        _bar->setWebPageType(WEB_PAGE_SOUND_INFO);
        QVERIFY(sheetOf("pushButtonPlayPic").contains(QStringLiteral("musicInfoMin.png")));
        click("pushButtonPlayPic");
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.at(0).at(0).toBool(), false);
    }

    // The tick does not pull a held handle back; a click on the groove seeks there.
    void sliderSeeksAndIsNotSnappedBack()
    {
        fresh();
        QVERIFY(play(1));
        slider()->setSliderDown(true);
        slider()->setValue(800);
        emit _media->signal_updatePlayProgress(QStringLiteral("00:01/00:20"), 50);
        QCOMPARE(slider()->value(), 800);
        QCOMPARE(timeText(), QStringLiteral("00:01/00:20"));
        slider()->setSliderDown(false);

        const QPoint half(slider()->width() / 2, slider()->height() / 2);
        QTest::mouseClick(slider(), Qt::LeftButton, Qt::NoModifier, half);
        QTRY_VERIFY_WITH_TIMEOUT(elapsedOf(timeText()) >= 9, 10000);
        QVERIFY(slider()->value() >= 450);
    }

    // (where the bar is, the edge of the screen's available area the pop-up would cross) Both
    // pop-ups open next to their button, and never past that edge.
    void volumePopup_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("edge");
        QTest::newRow("low in the screen") << QPoint(300, 800) << "";
        QTest::newRow("at the top of the screen") << QPoint(300, 0) << "top";
    }

    void volumePopup()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, edge);
        fresh(at);
        _media->setVolume(30);
        click("pushButtonVolume");
        QPointer<TuvoVolumeWidget> popup = _bar->volumeWidget();
        QVERIFY(popup);
        QCOMPARE(popup->volumeSlider()->value(), 30);
        QWidget* button = child("pushButtonVolume");
        const QPoint g = button->mapToGlobal(QPoint(0, 0));
        checkPlaced(
            popup,
            QPoint(g.x() + button->width() / 2 - popup->width() / 2, g.y() - (popup->height() - 1) - 6),
            edge);
        popup->volumeSlider()->setValue(75);
        QCOMPARE(_media->getVolume(), 75);
        click("pushButtonVolume");
        QCOMPARE(_bar->volumeWidget(), popup.data());
        emit popup->signal_clickBlankArea();
        QTRY_VERIFY(popup.isNull());
        QVERIFY(_bar->volumeWidget() == nullptr);
    }

    // The list button opens the play-list pop-up above the bar's right end; a click while it is
    // open does nothing; losing the activation closes it 200 ms later.
    void playListButtonOpensAndCloses_data()
    {
        volumePopup_data();
        QTest::newRow("partly past the right edge") << QPoint(1000, 800) << "right";
    }

    void playListButtonOpensAndCloses()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, edge);
        fresh(at);
        click("pushButtonPlayList");
        QPointer<MusicListWidget> popup = _bar->playListWidget();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QVERIFY(sheetOf("pushButtonPlayList").contains(QStringLiteral("list1.png")));
        const QPoint g = _bar->mapToGlobal(QPoint(0, 0));
        checkPlaced(popup,
                    QPoint(g.x() + _bar->width() - popup->width() + _bar->scaledRound(2),
                           g.y() - popup->height() + _bar->scaledFloor(8)),
                    edge);
        click("pushButtonPlayList");
        QCOMPARE(_bar->playListWidget(), popup.data());
        emit popup->signal_clickBlankArea();
        QVERIFY(popup);
        QTRY_VERIFY(popup.isNull());
        QVERIFY(_bar->playListWidget() == nullptr);
        QVERIFY(sheetOf("pushButtonPlayList").contains(QStringLiteral("list3.png")));
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoWidgetBottom)
#include "tst_TuvoWidgetBottom.moc"
