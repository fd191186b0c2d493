// The bare Qt WebEngine baselines: the same page makes 1,000 QWebChannel calls to a native object.
// With --hop the object answers from a thread of its own with an event loop, reached with a
// blocking queued call and back, as the bridge's handler runs on the browser UI thread; without it,
// it answers at once. Prints the median, min and max round trip and the CPU time per call in ms.
#include "LoopbackHttpServer.h"
#include "bridge_page.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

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
    const bool hop = app.arguments().contains(QStringLiteral("--hop"));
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
    server.setPage("/bench.html",
                   bridgePage("var echo = null; new QWebChannel(qt.webChannelTransport, function (c) { echo "
                              "= c.objects.echo; });",
                              "echo.ping('{\"name\":\"bench.ping\",\"param\":{\"i\":' + i + '}}', done);"));
    auto* profile = new QWebEngineProfile(&app);
    auto* view = new QWebEngineView;
    auto* page = new QWebEnginePage(profile, view);
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
    page->scripts().insert(script);
    QWebChannel channel;
    Echo echo(hop ? &handler : nullptr);
    channel.registerObject(QStringLiteral("echo"), &echo);
    page->setWebChannel(&channel);
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [view] {
        // The channel comes up right after the load.
        runBench(view,
                 QStringLiteral("(function go() { if (echo) startBench(); else setTimeout(go, 5); })()"));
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
