// 2,000 form POSTs to the local service through the client's HTTP layer, against the same POSTs
// (same address, headers and body) sent with a bare QNetworkAccessManager, alternating rounds in
// one run. Six requests are in flight at a time, as many as the manager runs per host.
#include "BenchFigures.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/TuvoWebHttpApi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
const int kRequests = 2000;
const int kRounds = 7;
const char kPath[] = "/sound/like";
const char kBody[] = "sound_id=12&type=1";

// Sends the requests with `window` of them in flight at a time (Qt's manager itself runs at most six
// per host); `send` starts one and calls `done` when it ended.
qint64 runRound(const std::function<void(std::function<void(bool)>)>& send, int window, int* failures)
{
    QEventLoop loop;
    int toStart = kRequests;
    int running = 0;
    *failures = 0;
    std::function<void()> fill;
    fill = [&] {
        while (running < window && toStart > 0) {
            --toStart;
            ++running;
            send([&](bool ok) {
                if (!ok) {
                    ++*failures;
                }
                --running;
                if (toStart == 0 && running == 0) {
                    loop.quit();
                } else {
                    QTimer::singleShot(0, &loop, fill);
                }
            });
        }
    };
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &loop, fill);
    loop.exec();
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double limit = 1.30;
    const int window = 6;
    const QString servicePath = args.value(1, QCoreApplication::applicationDirPath() + "/tuvoLocalService");

    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(servicePath, {"--port", "0", "--quiet"});
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(5000)) {
        std::fprintf(stdout, "cannot start %s\n", qUtf8Printable(servicePath));
        return 2;
    }
    const QString base = QString::fromUtf8(service.readLine()).trimmed().section(' ', -1);
    AppConfig::setValue(AppConfig::ApiBase, base);
    const QString url = base + kPath;

    QNetworkAccessManager bare;
    QNetworkRequest bareRequest{QUrl(url)};
    bareRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    HttpMgr::setFixedHeaders(&bareRequest);

    const auto viaBare = [&](std::function<void(bool)> done) {
        QNetworkReply* reply = bare.post(bareRequest, QByteArray(kBody));
        QObject::connect(reply, &QNetworkReply::finished, [reply, done] {
            const bool ok =
                reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"state\":1");
            reply->deleteLater();
            done(ok);
        });
    };

    int failures = 0;
    const auto layerRound = [&] {
        auto receiver = std::make_unique<QObject>();
        const auto viaLayer = [&receiver](std::function<void(bool)> done) {
            EntityNetworkReplyHolder* holder = TuvoWebHttpApi::soundLike(receiver.get(), "12", 1);
            QObject::connect(holder, &EntityNetworkReplyHolder::signal_onSuccess,
                             [done](QString) { done(true); });
            QObject::connect(holder, &EntityNetworkReplyHolder::signal_onFailure,
                             [done](BaseEntity) { done(false); });
        };
        int f = 0;
        QElapsedTimer timer;
        timer.start();
        runRound(viaLayer, window, &f);
        receiver.reset(); // the holders live until their receiver goes; that is part of the cost
        failures += f;
        return timer.nsecsElapsed() / 1e6;
    };
    const auto bareRound = [&] {
        int f = 0;
        const double ms = runRound(viaBare, window, &f) / 1e6;
        failures += f;
        return ms;
    };
    // The result is the median of the pairs' ratios.
    const PairedRounds rounds = pairedRounds(kRounds, layerRound, bareRound);

    service.terminate();
    service.waitForFinished(5000);

    const Figures o = figures(rounds.ours);
    const Figures b = figures(rounds.bare);
    const Figures r = figures(rounds.ratios);
    std::printf("requests per round: %d, in flight: %d, rounds: %d, failed requests: %d\n", kRequests, window,
                kRounds, failures);
    std::printf("ours (ms): median %.1f, min %.1f, max %.1f\n", o.median, o.min, o.max);
    std::printf("bare QNetworkAccessManager (ms): median %.1f, min %.1f, max %.1f\n", b.median, b.min, b.max);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    const double ratio = r.median;
    std::printf("bench http-post: ratio %.2f (limit %.2f)\n", ratio, limit);
    return failures == 0 && ratio <= limit ? 0 : 1;
}
