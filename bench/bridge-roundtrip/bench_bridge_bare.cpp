// The bare Qt WebEngine baselines: the same page makes 1,000 calls through a QWebChannel to a native
// object. With --world the channel lives in a script world of its own, out of page scripts' reach:
// the page's world sends each request as the text of a plain DOM event on the document, the
// channel's world makes the call and sends the answer back the same way; the object answers as with
// --hop. Without --world the page calls the channel in its own world. With --hop the object answers
// from a thread of its own with an event loop, reached with a blocking queued call and back, as the
// bridge's handler runs on the browser UI thread; without it, it answers at once. Prints what
// runBench prints: the round trips, the CPU time per call of the process and of its tree, the viewport.
#include "LoopbackHttpServer.h"
#include "bridge_page.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {
// The channel's world: the first world id after the main world's and the application's, as ours.
const quint32 kChannelWorld = QWebEngineScript::UserWorld;

// The page's world side of --world: one call at a time, its answer the detail of the event back.
const char kWorldPageSetup[] = "var answered = null;\n"
                               "document.addEventListener('bench-answer', function (e) { var d = answered; "
                               "answered = null; d(e.detail); "
                               "});";
const char kWorldPageCall[] =
    "answered = done; document.dispatchEvent(new CustomEvent('bench-query', {detail: %1}));";

// The channel's world side of --world, after qwebchannel.js.
const char kWorldChannelScript[] =
    "\nvar echo = null;\n"
    "new QWebChannel(qt.webChannelTransport, function (c) { echo = c.objects.echo; });\n"
    "document.addEventListener('bench-query', function (e) {\n"
    "  echo.ping(e.detail, function (reply) {\n"
    "    document.dispatchEvent(new CustomEvent('bench-answer', {detail: reply}));\n"
    "  });\n"
    "});\n";

// The same-world page: the channel is the page's own.
const char kSameWorldSetup[] =
    "var echo = null; new QWebChannel(qt.webChannelTransport, function (c) { echo = c.objects.echo; });";
const char kSameWorldCall[] = "echo.ping(%1, done);";

QByteArray withRequest(const char* call)
{
    return QByteArray(call).replace("%1", kBenchRequest);
}

// Runs check in the given world every few ms until it is true, then ready.
void whenTrue(QWebEnginePage* page, quint32 world, const QString& check, const std::function<void()>& ready)
{
    QPointer<QWebEnginePage> guarded(page);
    page->runJavaScript(check, world, [guarded, world, check, ready](const QVariant& value) {
        if (!guarded) {
            return;
        }
        if (value.toBool()) {
            ready();
        } else {
            QTimer::singleShot(5, guarded, [guarded, world, check, ready] {
                if (guarded) {
                    whenTrue(guarded, world, check, ready);
                }
            });
        }
    });
}
} // namespace

class Echo : public QObject
{
    Q_OBJECT
public:
    // handler: the object whose thread answers, or null to answer here.
    explicit Echo(QObject* handler) : _handler(handler) {}

    Q_INVOKABLE QString ping(const QString& request)
    {
        if (!_handler) {
            return answer(request);
        }
        QString reply;
        QMetaObject::invokeMethod(
            _handler, [&] { reply = answer(request); }, Qt::BlockingQueuedConnection);
        return reply;
    }

private:
    static QString answer(const QString& request)
    {
        return request.isEmpty() ? QString() : QStringLiteral("ok");
    }

    QObject* _handler;
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const bool world = app.arguments().contains(QStringLiteral("--world"));
    const bool hop = world || app.arguments().contains(QStringLiteral("--hop"));
    const quint32 channelWorld = world ? kChannelWorld : quint32(QWebEngineScript::MainWorld);
    LoopbackHttpServer server;
    if (!server.listen()) {
        return 1;
    }
    QThread handlerThread;
    QObject handler;
    if (hop) {
        handler.moveToThread(&handlerThread);
        handlerThread.start();
    }
    server.setPage("/bench.html", world ? bridgePage(kWorldPageSetup, withRequest(kWorldPageCall))
                                        : bridgePage(kSameWorldSetup, withRequest(kSameWorldCall)));
    auto* profile = new QWebEngineProfile(&app);
    auto* view = new QWebEngineView;
    auto* page = new QWebEnginePage(profile, view);
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(channelWorld);
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()) +
                         (world ? QString::fromLatin1(kWorldChannelScript) : QString()));
    page->scripts().insert(script);
    QWebChannel channel;
    Echo echo(hop ? &handler : nullptr);
    channel.registerObject(QStringLiteral("echo"), &echo);
    page->setWebChannel(&channel, channelWorld);
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [view, page, channelWorld] {
        // The channel comes up right after the load, in the world that holds it.
        whenTrue(page, channelWorld, QStringLiteral("echo !== null"), [view] { runBench(view); });
    });
    view->resize(400, 300);
    view->show();
    page->load(server.url(QStringLiteral("/bench.html")));
    const int code = app.exec();
    delete view;
    handlerThread.quit();
    handlerThread.wait();
    return code;
}

#include "bench_bridge_bare.moc"
