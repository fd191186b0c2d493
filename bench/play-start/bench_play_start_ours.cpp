// From a page's {"name":"sound.play.do"} through the bridge, the parser and the media manager's
// /sound/info request to libVLC playing the sound; one line "ours median M min N max X" (ms), the
// web-message worker's 100 ms gathering pause already taken off.
#include "BrowserTestSupport.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "PlayStartShared.h"
#include "core/AppConfig.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/TuvoMainWidget.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

using namespace browsertest;

namespace {
const QByteArray kPage = R"HTML(<!doctype html>
<html><head><title>play</title><script>
function now() { return performance.timeOrigin + performance.now(); }
window.play = function (id) {
  window.t0 = now();
  window.cefQuery({ request: JSON.stringify({ name: 'sound.play.do', param: { id: id } }),
                    onSuccess: function () {}, onFailure: function () {} });
};
</script></head><body>play</body></html>)HTML";
const double kGatherPauseMs = 100;

int run()
{
    playstart::useSilentPlayer();
    playstart::ServiceThread service;
    if (!service.start()) {
        return 2;
    }
    service.serveFile(QStringLiteral("/"), "<!doctype html><title>home</title>home", "text/html");
    service.serveFile(QStringLiteral("/play.html"), kPage, "text/html");
    AppConfig::setValue(AppConfig::WebBase, service.baseUrl());
    AppConfig::setValue(AppConfig::ApiBase, service.baseUrl());

    // The hub sets the media manager up and connects the parser's play message to it, as in the
    // program.
    LazySingleton<WidgetManager>::instance()->init();
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    TuvoParseWebMedia* parser = LazySingleton<WidgetManager>::instance()->webMessageParser();

    // The main window's view, lent to the login window: the client's one main browser, made once
    // that window has painted.
    TuvoWebView* view = LazySingleton<WidgetManager>::instance()->mainWidget()->webView();
    QSharedPointer<Browser> browser;
    QElapsedTimer waited;
    waited.start();
    while (!browser && waited.elapsed() < 60000) {
        if (SimpleHandler* client = SimpleHandler::instance()) {
            browser = client->mainBrowser();
        }
        QTest::qWait(20);
    }
    if (!browser) {
        return 4;
    }
    view->loadWebPage(QStringLiteral("/play.html"), false);
    if (!waitForJs(
            browser,
            QStringLiteral("typeof window.play === 'function' && typeof window.cefQuery === 'function'"),
            60000)) {
        return 5;
    }

    QList<double> times;
    double parsed = 0;
    double started = 0;
    QObject::connect(parser, &TuvoParseWebMedia::signal_soundPlayDo,
                     [&](int, bool) { parsed = playstart::wallMs(); });
    QObject::connect(media, &TuvoMediaManager::signal_startPlayMusic,
                     [&](const soundInfoEntity&) { started = playstart::wallMs(); });
    const bool detail = qEnvironmentVariableIsSet("TUVO_BENCH_DETAIL");
    for (int i = 0; i <= playstart::kRuns; ++i) {
        media->mediaStop();
        QTest::qWait(400); // the worker waits again
        evalJs(browser, QStringLiteral("play(%1)").arg(playstart::kFirstId + i));
        const double playing = playstart::waitUntil([&] { return media->player()->libVlcPlaying(); });
        if (playing < 0) {
            return 6;
        }
        const double t0 = evalJs(browser, QStringLiteral("window.t0")).toDouble();
        if (detail) {
            std::printf("detail parsed %.1f started %.1f playing %.1f\n", parsed - t0, started - parsed,
                        playing - started);
        }
        if (i > 0) { // the first one warms up
            times.append(playing - t0 - kGatherPauseMs);
        }
    }
    media->mediaStop();
    playstart::report("ours", times);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return runWithHub(argc, argv, run);
}
