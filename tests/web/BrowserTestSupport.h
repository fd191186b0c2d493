#pragma once

// Shared by the browser tests: the test binary is its own browser helper process, as the program is.
#include "TestIsolation.h"
#include "app/initWebCEF.h"
#include "core/LazySingleton.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace browsertest {

// Runs a script in the browser's page (in its main world unless told another) and waits for its
// value.
inline QVariant evalJs(const QSharedPointer<Browser>& browser, const QString& script, int timeoutMs = 20000,
                       quint32 worldId = QWebEngineScript::MainWorld)
{
    auto* view = qobject_cast<QWebEngineView*>(browser->widget());
    if (!view) {
        return {};
    }
    struct Result
    {
        bool done = false;
        QVariant value;
    };
    auto result = std::make_shared<Result>();
    view->page()->runJavaScript(script, worldId, [result](const QVariant& value) {
        result->value = value;
        result->done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!result->done && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return result->value;
}

// A script for the world that holds the page's query channel, as a caller of the channel itself
// would run it, past the page's query functions: body runs once the channel is up, with `router`,
// the channel's object. It takes the channel over from the page's own functions.
inline QString onQueryChannel(const QString& body)
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    return QString::fromUtf8(channelScript.readAll()) +
           QStringLiteral("new QWebChannel(qt.webChannelTransport, function (channel) {"
                          "  var router = channel.objects['%1'];\n%2\n}); true")
               .arg(MessageRouterRendererSide::channelObjectName(), body);
}

inline bool waitForJs(const QSharedPointer<Browser>& browser, const QString& condition, int timeoutMs = 20000,
                      quint32 worldId = QWebEngineScript::MainWorld)
{
    return QTest::qWaitFor([&] { return evalJs(browser, condition, timeoutMs, worldId).toBool(); },
                           timeoutMs);
}

// A browser of the process-wide client in a window of its own.
inline QSharedPointer<Browser> openBrowser(const QUrl& url, bool popup = false)
{
    const QSharedPointer<Browser> browser =
        Browser::create(SimpleHandler::instanceRef(), url, nullptr, popup);
    browser->widget()->resize(800, 600);
    browser->widget()->show();
    return browser;
}

// Debug lines of the process, with whether each came from the browser UI thread.
struct LogLine
{
    QString text;
    bool onUiThread = false;
};

inline QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

inline QList<LogLine>& capturedLog()
{
    static QList<LogLine> lines;
    return lines;
}

inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&logMutex());
        capturedLog().append({message, BrowserUiThread::isCurrent()});
    }
    if (previousHandler()) {
        previousHandler()(type, context, message);
    }
}

// After the test runner has put in its own handler (initTestCase).
inline void captureLog()
{
    previousHandler() = qInstallMessageHandler(captureMessage);
}

inline QList<LogLine> takeLog()
{
    QMutexLocker lock(&logMutex());
    QList<LogLine> lines;
    lines.swap(capturedLog());
    return lines;
}

inline void closeEveryBrowser()
{
    QElapsedTimer waited;
    waited.start();
    while (SimpleHandler* client = SimpleHandler::instance()) {
        if (SimpleHandler::openBrowserCount() <= 0 || waited.elapsed() > 10000) {
            break;
        }
        client->CloseAllBrowsers(true);
        QTest::qWait(50);
    }
}

// An address on loopback where nothing listens (the port was free a moment ago).
inline QUrl deadUrl(const QString& path, bool secondOrigin = false)
{
    const QString host = secondOrigin ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1");
    QTcpServer probe;
    probe.listen(QHostAddress(host), 0);
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(probe.serverPort()).arg(path));
}

// While it lives, holds up the engine each time it asks about a main-frame request to one path: a
// redirect hop that is sent in the meantime goes out with whatever headers it has.
class EngineStall : public QWebEngineUrlRequestInterceptor
{
public:
    explicit EngineStall(QByteArray path) : _path(std::move(path))
    {
        BrowserProcess::profile()->setUrlRequestInterceptor(this);
    }
    ~EngineStall() override { BrowserProcess::profile()->setUrlRequestInterceptor(nullptr); }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            info.requestUrl().path().toUtf8() == _path) {
            QThread::msleep(300);
        }
    }

private:
    QByteArray _path;
};

// The program's own life around body(): the binary serves as its own browser helper; the hub
// exists on the main thread before any query can reach it, and everything is torn down in the
// program's order afterwards. Returns body's result.
inline int runWithHub(int& argc, char** argv, const std::function<int()>& body)
{
    if (BrowserProcess::isHelperProcess(argc, argv)) {
        return initWebCEF(argc, argv);
    }
    isolateTestProcess();
    initWebCEF(argc, argv);
    int code = 0;
    {
        QApplication app(argc, argv);
        LazySingleton<WidgetManager>::instance();
        code = body();
        closeEveryBrowser();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BrowserProcess::shutdown();
        singletonTeardown::destroyAll();
    }
    return code;
}

} // namespace browsertest

#define TUVO_BROWSER_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        return browsertest::runWithHub(argc, argv, [&argc, argv] {                                           \
            TestClass test;                                                                                  \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            return QTest::qExec(&test, argc, argv);                                                          \
        });                                                                                                  \
    }
