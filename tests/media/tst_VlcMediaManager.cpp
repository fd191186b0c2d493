// The libVLC player on real libVLC, playing generated mp3 files served over loopback.
#include "MediaTestSupport.h"
#include "TestMain.h"

using namespace mediatest;

namespace {
using States = QList<int>;

// Reads the first argument of each recorded playStateUpdate call as an int, in the order of
// emission, so a whole sequence of states is compared in one QCOMPARE; a spy with no calls gives
// an empty list.
States states(const QSignalSpy& spy)
{
    States out;
    for (const QList<QVariant>& call : spy) {
        out.append(call.at(0).toInt());
    }
    return out;
}
} // namespace

class TestVlcMediaManager : public QObject
{
    Q_OBJECT
private:
    // Serves the generated sounds over loopback for the whole test case, so the addresses kept
    // below stay valid in every test.
    LocalService _service;
    // Made in initTestCase over _service. brokenSourcesEnd_data also adds a missing and a
    // non-audio address through it, which works because QtTest runs data functions after
    // initTestCase.
    DemoSounds* _sounds = nullptr;
    QString _threeSeconds;
    QString _sixSeconds;

    // The spy exists only from this call on, so an earlier emission is missed. Every caller calls
    // this right after mediaPlayStart, expecting playing to be signalled later, within 20 s, from
    // the event loop that wait() turns.
    static bool waitPlaying(VlcMediaManager* player)
    {
        QSignalSpy playing(player, &VlcMediaManager::signal_mediaPlaying);
        return playing.wait(20000);
    }

private slots:
    void initTestCase()
    {
        useSilentPlayer();
        QVERIFY(_service.start());
        _sounds = new DemoSounds(&_service);
        _threeSeconds = _sounds->addGeneratedMp3(QStringLiteral("three.mp3"), 3);
        _sixSeconds = _sounds->addGeneratedMp3(QStringLiteral("six.mp3"), 6, 523);
        // An empty address means a sound could not be made; every later test plays one of the two.
        QVERIFY2(!_threeSeconds.isEmpty() && !_sixSeconds.isEmpty(), "ffmpeg did not make the sounds");
    }

    // Only http and https addresses with a host are accepted. The scheme is lowered, the path is
    // percent-encoded as UTF-8 (a blank becomes %20) and a query stays as given; anything else,
    // blank text included, gives an empty QByteArray.
    void playableLocation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("blank") << QStringLiteral("   ") << QByteArray();
        QTest::newRow("http") << QStringLiteral("http://a.b/c.mp3") << QByteArray("http://a.b/c.mp3");
        QTest::newRow("https with query")
            << QStringLiteral("https://a.b/c.mp3?x=1&y=2") << QByteArray("https://a.b/c.mp3?x=1&y=2");
        QTest::newRow("blank inside")
            << QStringLiteral("http://a.b/my song.mp3") << QByteArray("http://a.b/my%20song.mp3");
        QTest::newRow("UTF-8 path") << QStringLiteral("http://a.b/铃声é.mp3")
                                    << QByteArray("http://a.b/%E9%93%83%E5%A3%B0%C3%A9.mp3");
        QTest::newRow("capital scheme")
            << QStringLiteral("HTTP://a.b/c.mp3") << QByteArray("http://a.b/c.mp3");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QByteArray();
        QTest::newRow("ftp") << QStringLiteral("ftp://a.b/c.mp3") << QByteArray();
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QByteArray();
        QTest::newRow("no host") << QStringLiteral("http:///c.mp3") << QByteArray();
        QTest::newRow("relative") << QStringLiteral("/media/c.mp3") << QByteArray();
    }

    void playableLocation()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, location);
        QCOMPARE(VlcMediaManager::playableLocation(address), location);
    }

    void refusesWhatIsNotAWebAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("file") << QStringLiteral("file:///dev/zero");
    }

    // A refused address emits exactly one STOPPED before mediaPlayStart returns (the spy is read
    // without waiting). It loads nothing and starts no progress timer: no tick comes in 1.5 s,
    // which is longer than the tick of about a second.
    void refusesWhatIsNotAWebAddress()
    {
        QFETCH(QString, address);
        VlcMediaManager player;
        QSignalSpy state(&player, &VlcMediaManager::playStateUpdate);
        QSignalSpy progress(&player, &VlcMediaManager::updatePlayProgress);
        player.mediaPlayStart(address);
        QCOMPARE(states(state), States{MUESIC_PLAY_STOPPED});
        QVERIFY(!player.hasLoadedMedia());
        QVERIFY(!progress.wait(1500));
        QCOMPARE(player.getPlayStatus(), MUESIC_PLAY_STOPPED);
    }

    void playsToTheEndAndRepeatsTheEnd()
    {
        VlcMediaManager player;
        QSignalSpy state(&player, &VlcMediaManager::playStateUpdate);
        QSignalSpy progress(&player, &VlcMediaManager::updatePlayProgress);
        QSignalSpy ended(&player, &VlcMediaManager::signal_playOverThenNext);
        player.mediaPlayStart(_threeSeconds);
        // A start first emits STOPPED, releasing whatever came before, then PLAYING, both before
        // mediaPlayStart returns.
        QCOMPARE(states(state), (States{MUESIC_PLAY_STOPPED, MUESIC_PLAY_PLAYING}));
        QVERIFY(waitPlaying(&player));
        QVERIFY(ended.wait(20000));
        QVERIFY(!progress.isEmpty());
        // Progress was reported about once a second, in whole "mm:ss/mm:ss" texts of the sound; the
        // length libVLC gives settles on the sound's own once the stream is read (early ticks of a
        // slow machine may show its estimate).
        QString lastText;
        // Starts at -1 so the range check below fails when no tick carried text.
        int lastPerMille = -1;
        for (const QList<QVariant>& call : progress) {
            // Ticks with empty text are skipped; only ticks with text carry a time and a per-mille
            // position.
            if (!call.at(0).toString().isEmpty()) {
                lastText = call.at(0).toString();
                lastPerMille = call.at(1).toInt();
                // Any elapsed mm:ss is allowed, but the length may only read 00:02 or 00:03, the
                // estimate or the sound's own.
                QVERIFY2(lastText.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d/00:0[23]$"))),
                         qPrintable(lastText));
            }
        }
        QVERIFY2(lastText.endsWith(QLatin1String("/00:03")), qPrintable(lastText));
        QVERIFY(lastPerMille >= 0 && lastPerMille <= 1000);
        // The status is the player's own: still playing after the end, which repeats every tick.
        QCOMPARE(player.getPlayStatus(), MUESIC_PLAY_PLAYING);
        QVERIFY(player.hasEnded());
        // At least one more end signal must follow from a later tick within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 2, 5000);
        // A new start releases the ended player first.
        state.clear();
        player.mediaPlayStart(_threeSeconds);
        // The spy was cleared, so only this start's pair is compared.
        QCOMPARE(states(state), (States{MUESIC_PLAY_STOPPED, MUESIC_PLAY_PLAYING}));
        QVERIFY(!player.hasEnded());
    }

    // A never-started player reports NONE, unlike the STOPPED that follows a stop or a refusal.
    // Seek takes per mille of the length: 750 on the 6 s sound is 4.5 s, which the whole-second
    // elapsed text shows as 4; the position is compared with 700, a little below 750.
    void pauseResumeAndSeek()
    {
        VlcMediaManager player;
        player.mediaSeek(500); // nothing loaded yet: nothing happens
        QCOMPARE(player.getPlayStatus(), MUESIC_PLAY_NONE);
        QSignalSpy state(&player, &VlcMediaManager::playStateUpdate);
        QSignalSpy progress(&player, &VlcMediaManager::updatePlayProgress);
        player.mediaPlayStart(_sixSeconds);
        QVERIFY(waitPlaying(&player));
        state.clear();
        player.mediaPauseToggle();
        QCOMPARE(states(state), States{MUESIC_PLAY_PAUSED});
        progress.clear();
        QVERIFY2(!progress.wait(1800), "the timer runs only while playing");
        player.mediaPauseToggle();
        QCOMPARE(states(state), (States{MUESIC_PLAY_PAUSED, MUESIC_PLAY_PLAYING}));

        player.mediaSeek(750); // 4.5 s of 6
        progress.clear();
        // Waits for the first tick after the seek, whose text and position are read below.
        QVERIFY(progress.wait(3000));
        const QString text = progress.last().at(0).toString();
        QVERIFY2(elapsedOf(text) >= 4, qPrintable(text));
        QVERIFY2(progress.last().at(1).toInt() >= 700, qPrintable(text));
    }

    // Values are clamped to 0..100: 150 is kept as 100 and -5 as 0.
    void volume_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        QTest::newRow("in range") << 30 << 30;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("above 100") << 150 << 100;
        QTest::newRow("negative") << -5 << 0;
    }

    // volume() answers the clamped value at once, while appliedVolume() reads what the playing
    // media got, so it is polled with QTRY until libVLC has taken it; 50 is the value before any
    // setVolume.
    void volume()
    {
        QFETCH(int, asked);
        QFETCH(int, kept);
        VlcMediaManager player;
        QCOMPARE(player.volume(), 50);
        player.setVolume(asked); // before any start: applied at the next one
        QCOMPARE(player.volume(), kept);
        player.mediaPlayStart(_sixSeconds);
        QVERIFY(waitPlaying(&player));
        QTRY_COMPARE(player.appliedVolume(), kept);
        // A change while playing reaches the media directly, without a new start.
        player.setVolume(77);
        QTRY_COMPARE(player.appliedVolume(), 77);
    }

    void clipEndsAtItsEnd()
    {
        VlcMediaManager player;
        QSignalSpy progress(&player, &VlcMediaManager::updatePlayProgress);
        QSignalSpy ended(&player, &VlcMediaManager::signal_playOverThenNext);
        player.mediaPlayClip(_sixSeconds, QStringLiteral("1.9"), QStringLiteral("3.2"));
        QVERIFY(ended.wait(20000));
        // Positioned at its start (1 s, cut toward zero) and ended at the first tick from 3 s on,
        // well before the sound's own end.
        // On a slow machine the first tick may come before the seek has landed; the next one then
        // shows the clip a second further on (2 s, where an unpositioned play would show 1 s).
        QList<int> ticks;
        // Ticks for which elapsedOf gives a negative value are left out.
        for (const QList<QVariant>& call : progress) {
            const int elapsed = elapsedOf(call.at(0).toString());
            if (elapsed >= 0) {
                ticks << elapsed;
            }
        }
        const int atEnd = elapsedOf(progress.last().at(0).toString());
        QVERIFY(!ticks.isEmpty());
        // A first tick of 0 passes only if the second tick shows at least 2 s, which is the clip's
        // start one second on.
        QVERIFY2(ticks.first() >= 1 || (ticks.size() > 1 && ticks.at(1) >= 2),
                 qPrintable(QString::number(ticks.first())));
        // The 3.2 s end is met at a tick of 3 s or more, and a tick under 6 s shows that the clip
        // stopped before the sound's own end.
        QVERIFY2(atEnd >= 3 && atEnd < 6, qPrintable(progress.last().at(0).toString()));
        // By the time the end was seen, exactly one end signal had come.
        QCOMPARE(ended.count(), 1);
        // A plain start afterwards plays the whole sound from its beginning.
        progress.clear();
        player.mediaPlayStart(_sixSeconds);
        QVERIFY(progress.wait(3000));
        // Polls until a tick with a readable elapsed time has arrived; at most 2 s then shows that
        // the clip's start offset was not kept for this play.
        QTRY_VERIFY_WITH_TIMEOUT(elapsedOf(progress.last().at(0).toString()) >= 0, 5000);
        QVERIFY(elapsedOf(progress.last().at(0).toString()) <= 2);
    }

    // Three failures: a path the service answers with 404, an address whose connection is refused,
    // and an HTML body served under an mp3 name.
    void brokenSourcesEnd_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("404") << _sounds->mediaUrl(QStringLiteral("missing.mp3"));
        QTest::newRow("refused") << refusedUrl();
        QTest::newRow("not audio") << _sounds->addFile(
            QStringLiteral("page.mp3"), QByteArray("<!doctype html><title>x</title>").repeated(200),
            "text/html");
    }

    // Each broken source ends through signal_playOverThenNext without playing ever being
    // signalled, and leaves hasEnded true.
    void brokenSourcesEnd()
    {
        QFETCH(QString, address);
        VlcMediaManager player;
        QSignalSpy ended(&player, &VlcMediaManager::signal_playOverThenNext);
        QSignalSpy playing(&player, &VlcMediaManager::signal_mediaPlaying);
        player.mediaPlayStart(address);
        QVERIFY(ended.wait(20000));
        QCOMPARE(playing.count(), 0);
        QVERIFY(player.hasEnded());
    }

    // Made on the heap so it can be deleted while its spies are still alive; QSignalSpy keeps what
    // it recorded after its sender is gone.
    void stopAndDestruction()
    {
        auto* player = new VlcMediaManager;
        QSignalSpy state(player, &VlcMediaManager::playStateUpdate);
        QSignalSpy progress(player, &VlcMediaManager::updatePlayProgress);
        player->mediaPlayStart(_sixSeconds);
        QVERIFY(waitPlaying(player));
        player->mediaStop();
        QCOMPARE(player->getPlayStatus(), MUESIC_PLAY_STOPPED);
        QVERIFY(!player->hasLoadedMedia());
        progress.clear();
        // After a stop the progress timer is off: no tick comes in 1.5 s.
        QVERIFY(!progress.wait(1500));
        player->mediaPlayStart(_sixSeconds);
        // Cleared after the new start so that only what the destructor emits is compared: one
        // STOPPED.
        state.clear();
        delete player;
        QCOMPARE(states(state), States{MUESIC_PLAY_STOPPED});
    }
};

TUVO_TEST_MAIN_CORE(TestVlcMediaManager)
#include "tst_VlcMediaManager.moc"
