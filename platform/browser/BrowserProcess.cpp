#include "platform/browser/BrowserProcess.h"

#include "platform/browser/BrowserApp.h"
#include "platform/browser/CommandLine.h"
#include "platform/browser/ProcessRole.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <cstdlib>
#include <vector>

namespace QtWebEngineCore {
// Exported by libQt5WebEngineCore; the build checks that the symbol is there.
int processMain(int argc, const char** argv);
} // namespace QtWebEngineCore

namespace {
struct State
{
    QMutex mutex;
    bool initialized = false;
    BrowserSettings settings;
    QSharedPointer<BrowserApp> app;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

bool BrowserProcess::isHelperProcess(int argc, char** argv)
{
    return processRoleFor(CommandLine::fromArgv(argc, argv)) != ProcessRole::Browser;
}

void BrowserProcess::enableHighDpiSupport()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

int BrowserProcess::executeProcess(int argc, char** argv, const QSharedPointer<BrowserApp>& app)
{
    if (!isHelperProcess(argc, argv)) {
        return -1;
    }
    // The application object may rewrite its arguments; the engine gets the originals.
    std::vector<char*> appArgv(argv, argv + argc);
    appArgv.push_back(nullptr);
    int appArgc = argc;
    QCoreApplication helperApplication(appArgc, appArgv.data());
    return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
}

bool BrowserProcess::initialize(int argc, char** argv, const BrowserSettings& settings,
                                const QSharedPointer<BrowserApp>& app)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.settings = settings;
    s.app = app;
    // Qt WebEngine needs this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Helper processes are this executable again, not Qt's own helper.
    const QString helper =
        settings.browser_subprocess_path.isEmpty() ? executablePath() : settings.browser_subprocess_path;
    qputenv("QTWEBENGINEPROCESS_PATH", helper.toLocal8Bit());
    s.initialized = true;
    return true;
}

bool BrowserProcess::isInitialized()
{
    QMutexLocker lock(&state().mutex);
    return state().initialized;
}

BrowserSettings BrowserProcess::settings()
{
    QMutexLocker lock(&state().mutex);
    return state().settings;
}

QSharedPointer<BrowserApp> BrowserProcess::application()
{
    QMutexLocker lock(&state().mutex);
    return state().app;
}

void BrowserProcess::shutdown()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.app.clear();
    s.initialized = false;
}

QString BrowserProcess::executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
