// Time from a page's window.cefQuery to the parser's typed signal on the main thread, for one message
// and for a burst of 1,000, in the web view on a loopback web site. Prints one line per case:
// "<case> median M min N max X floor F" (milliseconds).
#include "BrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "core/AppConfig.h"
#include "media/TuvoMediaManager.h"
#include "ui/TuvoMainWidget.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace browsertest;

namespace {
// The page stamps window.t0 with its own wall clock (timeOrigin plus now) just before sending, so
// the host can subtract it from wallMs(). single sends one 'sound.play.do'. burst sends n
// 'sound.play.pause' messages in one loop, with ids 1 to n.
const QByteArray kPage = R"HTML(<!doctype html>
<html><head><title>latency</title><script>
function now() { return performance.timeOrigin + performance.now(); }
function send(name, id) {
  window.cefQuery({ request: JSON.stringify({ name: name, param: { id: id } }),
                    onSuccess: function () {}, onFailure: function () {} });
}
window.single = function (id) { window.t0 = now(); send('sound.play.do', id); };
window.burst = function (n) { window.t0 = now(); for (var i = 1; i <= n; ++i) send('sound.play.pause', i); };
</script></head><body>latency</body></html>)HTML";

const int kSingleRuns = 15;
const int kBurstRuns = 5;
const int kBurst = 1000;

// Milliseconds since the epoch, on the same base as the page's performance.timeOrigin +
// performance.now(), so the page's stamps and the host's stamps subtract directly.
double wallMs()
{
    using namespace std::chrono;
    return duration_cast<duration<double, std::milli>>(system_clock::now().time_since_epoch()).count();
}

// values is taken by copy and sorted here. With an even count the median averages the two middle
// entries: sorted {1, 2, 3, 5} gives (2 + 3) / 2 = 2.5.
void report(const char* name, QList<double> values, double floor)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    std::printf("%s median %.3f min %.3f max %.3f floor %.1f\n", name, median, values.first(), values.last(),
                floor);
    std::fflush(stdout);
}

int run()
{
    LoopbackHttpServer server;
    if (!server.listen()) {
        return 2;
    }
    server.setPage("/", "<!doctype html><title>home</title>home");
    server.setPage("/latency.html", kPage);
    AppConfig::setValue(AppConfig::WebBase, server.baseUrl().toString());
    LazySingleton<WidgetManager>::instance()->init();
    TuvoParseWebMedia* parser = LazySingleton<WidgetManager>::instance()->webMessageParser();

    // The main window's view: the client's one main browser.
    TuvoWebView& view = *LazySingleton<WidgetManager>::instance()->mainWidget()->webView();
    QSharedPointer<Browser> browser;
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 60 s for the client's main browser. qWait keeps events flowing so the
    // browser can be created meanwhile.
    while (!browser && waited.elapsed() < 60000) {
        if (SimpleHandler* client = SimpleHandler::instance()) {
            browser = client->mainBrowser();
        }
        QTest::qWait(20);
    }
    if (!browser) {
        return 3;
    }
    // The exit codes tell the stages apart: 2 listen failed, 3 no browser, 4 the page's functions
    // never appeared, 5 a single run lost its signal, 6 a burst lost signals.
    view.loadWebPage(QStringLiteral("/latency.html"), false);
    if (!waitForJs(browser,
                   QStringLiteral("typeof window.single === 'function' && "
                                  "typeof window.cefQuery === 'function'"),
                   60000)) {
        return 4;
    }

    double lastSignal = 0;
    int received = 0;
    QList<double> times;
    // The clock hears the signal before the media manager's slot that the hub connected, which
    // then runs as in the program.
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    // The media slot is taken off and put back after the clock's lambda. Direct connections run in
    // connection order, so the timestamp is taken before the manager's slot does its work.
    QObject::disconnect(parser, &TuvoParseWebMedia::signal_soundPlayDo, media,
                        &TuvoMediaManager::slot_soundPlayDo);
    QObject::connect(parser, &TuvoParseWebMedia::signal_soundPlayDo, [&](int, bool) {
        lastSignal = wallMs();
        ++received;
    });
    QObject::connect(parser, &TuvoParseWebMedia::signal_soundPlayDo, media,
                     &TuvoMediaManager::slot_soundPlayDo);
    // Pause signals come only from burst, and each arrival time is kept in times for the gap
    // detail.
    QObject::connect(parser, &TuvoParseWebMedia::signal_soundPauseDo, [&](int) {
        lastSignal = wallMs();
        times.append(lastSignal);
        ++received;
    });

    // Returns the milliseconds from the page's t0 to the last expected signal, or -1 if fewer than
    // expected arrive within 60 s.
    auto measure = [&](const QString& script, int expected) -> double {
        QTest::qWait(400); // the worker waits again
        // The counters are reset only after the 400 ms wait, so stray signals from the previous
        // run that land during the wait are not counted.
        received = 0;
        times.clear();
        evalJs(browser, script);
        QElapsedTimer limit;
        limit.start();
        while (received < expected && limit.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (received != expected) {
            return -1;
        }
        // window.t0 is read back only after the signals, which is safe because the script set it
        // before sending.
        const double t0 = evalJs(browser, QStringLiteral("window.t0")).toDouble();
        if (expected > 1 && qEnvironmentVariableIsSet("TUVO_BENCH_DETAIL")) {
            double maxGap = 0;
            int maxAt = 0;
            // Finds the largest gap between consecutive arrivals, and the index of the later
            // message in that gap.
            for (int i = 1; i < times.size(); ++i) {
                if (times.at(i) - times.at(i - 1) > maxGap) {
                    maxGap = times.at(i) - times.at(i - 1);
                    maxAt = i;
                }
            }
            // The mean gap is the span divided by the intervals: 1,000 arrivals spread over 999 ms
            // give 1 ms.
            std::printf("detail first %.3f mean gap %.3f max gap %.3f at %d\n", times.first() - t0,
                        (times.last() - times.first()) / (times.size() - 1), maxGap, maxAt);
        }
        return lastSignal - t0;
    };

    QList<double> single;
    for (int i = 0; i < kSingleRuns; ++i) {
        // The single runs use ids 1 to 15, and each one waits for exactly one play signal.
        const double ms = measure(QStringLiteral("single(%1)").arg(i + 1), 1);
        if (ms < 0) {
            return 5;
        }
        single.append(ms);
    }
    QList<double> burst;
    for (int i = 0; i < kBurstRuns; ++i) {
        const double ms = measure(QStringLiteral("burst(%1)").arg(kBurst), kBurst);
        if (ms < 0) {
            return 6;
        }
        burst.append(ms);
    }
    report("single", single, 100.0);
    // The burst floor grows by 1 ms per message: 100 + 1000 × 1.0 = 1100.
    report("burst", burst, 100.0 + kBurst * 1.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return runWithHub(argc, argv, run);
}
