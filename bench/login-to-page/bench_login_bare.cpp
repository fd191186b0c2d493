// The bare baseline of bench/login-to-page: the same login and token POSTs through a bare
// QNetworkAccessManager, then the same start page with the same headers in a bare QWebEngineView that
// had loaded the web base; prints "login-to-page MS" from the first POST to the page's load end.
//   TUVO_BENCH_PLAIN_FIRST=1: loads the start page plainly first, then with the headers, as the
//                             client must.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {
// Returns the MAC address of the first interface, in allInterfaces() order, that is up, running
// and not loopback, or an empty array when there is none.
QByteArray hardwareAddress()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack)) {
            return i.hardwareAddress().toLatin1();
        }
    }
    return QByteArray("");
}

// The address appears twice: as x-uuid and at the end of User-Agent. x-ssotoken is added only for
// a non-empty token, so the login and token POSTs go without it.
QList<QPair<QByteArray, QByteArray>> headers(const QByteArray& token)
{
    const QByteArray address = hardwareAddress();
    QList<QPair<QByteArray, QByteArray>> list = {
        {"x-c", "4"},        {"x-v", "1"},
        {"x-vs", "1.0"},     {"x-sn", "00000000000000000000000000000000"},
        {"x-uuid", address}, {"User-Agent", "tuvo windows 2.0 20160229;(windows);IDFA " + address}};
    if (!token.isEmpty()) {
        list.append({"x-ssotoken", token});
    }
    return list;
}

// Sends a form-encoded POST carrying every header from headers(token).
QNetworkReply* post(QNetworkAccessManager* manager, const QString& url, const QByteArray& body,
                    const QByteArray& token)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto& header : headers(token)) {
        request.setRawHeader(header.first, header.second);
    }
    return manager->post(request, body);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A SIGTERM ends the event loop, so main returns.
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const QString base = qEnvironmentVariable("TUVO_BENCH_BASE");
    QNetworkAccessManager manager;
    QWebEngineView view;
    view.resize(1024, 670);
    view.show();
    QElapsedTimer clock;
    // Counts successful load ends: 1 is the web base, 2 the start page. Failed loads change
    // nothing.
    int stage = 0;
    const bool plainFirst = qEnvironmentVariableIntValue("TUVO_BENCH_PLAIN_FIRST") == 1;
    QWebEngineHttpRequest pending;

    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) {
        if (!ok) {
            return;
        }
        ++stage;
        if (stage == 1) {
            // Waits 500 ms after the web base has loaded, then starts the clock just before the
            // first POST.
            QTimer::singleShot(500, &view, [&] {
                clock.start();
                QNetworkReply* login = post(&manager, base + QStringLiteral("/index/login"),
                                            "username=demo&password=demo1234", {});
                QObject::connect(login, &QNetworkReply::finished, &view, [&, login] {
                    login->deleteLater();
                    // Sent only once the login has finished, on the same manager, whose cookie jar
                    // carries what the login reply set.
                    QNetworkReply* token =
                        post(&manager, base + QStringLiteral("/user/get-sso-token"), {}, {});
                    QObject::connect(token, &QNetworkReply::finished, &view, [&, token] {
                        token->deleteLater();
                        // deleteLater only defers the deletion, so the reply can still be read
                        // here.
                        const QJsonObject reply = QJsonDocument::fromJson(token->readAll()).object();
                        // Reads the token from result.token; if it is missing, the token is empty
                        // and the page goes without x-ssotoken.
                        const QByteArray sso = reply.value(QStringLiteral("result"))
                                                   .toObject()
                                                   .value(QStringLiteral("token"))
                                                   .toString()
                                                   .toLatin1();
                        QWebEngineHttpRequest page(QUrl(base + QStringLiteral("/pc/sound/index?page=1")));
                        for (const auto& header : headers(sso)) {
                            page.setHeader(header.first, header.second);
                        }
                        if (plainFirst) {
                            // The client's order: the page plainly, then again with the headers.
                            pending = page;
                            // The headed request waits in pending while the URL loads plainly.
                            view.load(page.url());
                        } else {
                            view.load(page);
                        }
                    });
                });
            });
        } else if (stage == 2 && !pending.url().isEmpty()) {
            // Steps back so that the end of the headed load counts as stage 2 again; emptying
            // pending sends that second end to the print.
            --stage;
            view.load(pending);
            pending = QWebEngineHttpRequest();
        } else if (stage == 2) {
            // Milliseconds from just before the login POST to the end of the start page's final
            // load.
            std::printf("login-to-page %.1f\n", double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
        }
    });
    view.load(QUrl(base + QStringLiteral("/")));
    return app.exec();
}
