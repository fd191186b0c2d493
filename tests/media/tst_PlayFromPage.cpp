// The road of one web message to its end: a real page asks through window.cefQuery to play a
// sound; the parser's signals reach the media manager as the hub wires them; libVLC plays it.
#include "../webview/WebViewTestSupport.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "core/LazySingleton.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "ui/TuvoMainWidget.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

using namespace browsertest;
using namespace webviewtest;

namespace {
const QByteArray kPlayPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>play</title><script>
window.send = function (name, param) {
  window.cefQuery({ request: JSON.stringify({ name: name, param: param }),
                    onSuccess: function () {}, onFailure: function () {} });
};
</script></head><body>play</body></html>)HTML";

} // namespace

class TestPlayFromPage : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    TuvoWebView* _view = nullptr;
    QSharedPointer<Browser> _browser;
    TuvoMediaManager* _media = nullptr;

    void send(const QString& name, const QString& param)
    {
        evalJs(_browser, QStringLiteral("send(%1, %2)").arg(jsLiteral(name), param));
    }

private slots:
    void initTestCase()
    {
        mediatest::useSilentPlayer();
        QVERIFY(_service.start());
        auto* sounds = new DemoSounds(&_service);
        const QString first = sounds->addGeneratedMp3(QStringLiteral("first.mp3"), 6);
        // Long enough that the pause and resume below always meet it playing, also on a loaded machine
        // (12 s once ended first there, and the list moved on to the first sound again).
        const QString second = sounds->addGeneratedMp3(QStringLiteral("second.mp3"), 40, 660);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        sounds->addSound({11, QStringLiteral("第一首"), 6, first, 0, QString()});
        sounds->addSound({12, QStringLiteral("第二首"), 40, second, 1, QString()});
        _service.serveFile(QStringLiteral("/"), "<!doctype html><title>home</title>home", "text/html");
        _service.serveFile(QStringLiteral("/play.html"), kPlayPage, "text/html; charset=utf-8");
        AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());

        // The hub makes the media manager, wires it to the parser and restores the player info.
        LazySingleton<WidgetManager>::instance()->init();
        _media = LazySingleton<TuvoMediaManager>::instance();
        QVERIFY(LazySingleton<WidgetManager>::instance()->webMessageParser());

        // The main window's view, lent to the login window: the client's one main browser.
        _view = LazySingleton<WidgetManager>::instance()->mainWidget()->webView();
        _browser = waitForMainBrowser(_view);
        QVERIFY(_browser);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/play.html")));
        QVERIFY(waitForJs(_browser, QStringLiteral("typeof window.cefQuery === 'function'")));
    }

    void cleanupTestCase() { _media->mediaStop(); }

    void pagePlaysASoundAndTheEndMovesOn()
    {
        QSignalSpy started(_media, &TuvoMediaManager::signal_startPlayMusic);
        QSignalSpy remind(_media, &TuvoMediaManager::signal_showAddPlayListRemind);
        QSignalSpy playing(_media->player(), &VlcMediaManager::signal_mediaPlaying);

        send(QStringLiteral("sound.play.do"), QStringLiteral("{\"id\":11}"));
        QVERIFY(started.wait(30000));
        QCOMPARE(started.first().at(0).value<soundInfoEntity>().name, QStringLiteral("第一首"));
        QCOMPARE(remind.count(), 1); // announced as added to the list
        QVERIFY(playing.count() == 1 || playing.wait(20000));
        QCOMPARE(_media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        QCOMPARE(_media->getPlayListManager()->getIdList(), QStringList{QStringLiteral("11")});
        QCOMPARE(_media->getCurrentSoundId(), QStringLiteral("11"));

        // The page queues a second sound; the end of the first moves on to it (loop all).
        send(QStringLiteral("sound.play.push"), QStringLiteral("{\"id\":\"12\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(_media->getPlayListManager()->getIdList().join(QLatin1Char(',')),
                                  QStringLiteral("11,12"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 30000);
        const soundInfoEntity next = started.at(1).at(0).value<soundInfoEntity>();
        QCOMPARE(next.id, QStringLiteral("12"));
        QCOMPARE(next.is_like, 1); // as the list holds it
        QVERIFY(playing.wait(20000));
        QCOMPARE(_media->getCurrentSoundId(), QStringLiteral("12"));

        // A pause asked by the page for the sound that plays.
        QSignalSpy states(_media, &TuvoMediaManager::signal_updatePlayStates);
        send(QStringLiteral("sound.play.pause"), QStringLiteral("{\"id\":12}"));
        QVERIFY(states.wait(20000));
        QCOMPARE(_media->getPlayStatus(), MUESIC_PLAY_PAUSED);
        // Asked again to play, it resumes.
        send(QStringLiteral("sound.play.do"), QStringLiteral("{\"id\":12}"));
        QVERIFY(states.wait(20000));
        QCOMPARE(_media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        QCOMPARE(started.count(), 2);
    }
};

TUVO_BROWSER_TEST_MAIN(TestPlayFromPage)
#include "tst_PlayFromPage.moc"
