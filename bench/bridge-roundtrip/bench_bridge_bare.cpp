// The bare Qt WebEngine baseline: the same page makes 1,000 QWebChannel calls to a native object
// that returns at once. Prints the median, min and max round trip in milliseconds.
#include "LoopbackHttpServer.h"
#include "bridge_page.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>

class Echo : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString ping(const QString& request)
    {
        return request.isEmpty() ? QString() : QStringLiteral("ok");
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LoopbackHttpServer server;
    if (!server.listen()) {
        return 1;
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
    Echo echo;
    channel.registerObject(QStringLiteral("echo"), &echo);
    page->setWebChannel(&channel);
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [view] {
        // The channel comes up right after the load.
        view->page()->runJavaScript(
            QStringLiteral("(function go() { if (echo) startBench(); else setTimeout(go, 5); })()"));
        printTimesWhenDone(view);
    });
    view->resize(400, 300);
    view->show();
    page->load(server.url(QStringLiteral("/bench.html")));
    const int code = app.exec();
    delete view;
    return code;
}

#include "bench_bridge_bare.moc"
