#include "platform/browser/BrowserProcess.h"

#include "platform/browser/BrowserApp.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/EngineExitGuard.h"
#include "platform/browser/ProcessRole.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QOpenGLContext>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace QtWebEngineCore {
// Exported by libQt5WebEngineCore; the build checks that the symbol is there.
int processMain(int argc, const char** argv);
} // namespace QtWebEngineCore

// Exported by libQt5Gui (Qt WebEngine sets its own context through it); the build checks it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
const char kProcessPathVariable[] = "QTWEBENGINEPROCESS_PATH";
const char kChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// Set at all (even empty), Qt WebEngine starts Chromium without its sandbox.
const char kDisableSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char kNoSandboxSwitch[] = "no-sandbox";

struct State
{
    QMutex mutex;
    bool initialized = false;
    bool contextStarted = false;
    std::atomic<bool> contextInitialized{false};
    bool environmentCleared = false;
    BrowserSettings settings;
    QSharedPointer<BrowserApp> app;
    CommandLine commandLine;
    QByteArray previousChromiumFlags;
    bool hadChromiumFlags = false;
    QPointer<QWebEngineProfile> profile;
    // The views' shared OpenGL context; set before the application object exists, made later.
    QOpenGLContext* shareContext = nullptr;
};

State& state()
{
    static State s;
    return s;
}

// Chromium's zygote refuses to start as root with the sandbox on, and the engine then ends the
// process.
QByteArray likelyStartFailureCause(const CommandLine& commandLine)
{
    const bool sandboxOff = qEnvironmentVariableIsSet(kDisableSandboxVariable) ||
                            commandLine.hasSwitch(QLatin1String(kNoSandboxSwitch)) ||
                            qgetenv(kChromiumFlagsVariable).contains(QByteArray("--") + kNoSandboxSwitch);
    if (::geteuid() == 0 && !sandboxOff) {
        return "Chromium does not run as root with its sandbox on; start the client as a normal user";
    }
    return QByteArray();
}

// Once the application object exists: the UI thread starts and the context is ready there.
void startContext()
{
    State& s = state();
    QSharedPointer<BrowserApp> app;
    {
        QMutexLocker lock(&s.mutex);
        if (!s.initialized || s.contextStarted) {
            return;
        }
        s.contextStarted = true;
        app = s.app;
    }
    BrowserUiThread::start();
    BrowserUiThread::post([app] {
        if (app) {
            app->OnContextInitialized();
        }
        state().contextInitialized.store(true);
    });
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
    Q_UNUSED(app) // the engine runs no code of ours in its helpers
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
    {
        QMutexLocker lock(&s.mutex);
        if (s.initialized) {
            return false;
        }
        s.settings = settings;
        s.app = app;
        s.commandLine = CommandLine::fromArgv(argc, argv);
        CommandLine added(QStringList{s.commandLine.program()});
        if (app) {
            app->OnBeforeCommandLineProcessing(QString(), &added);
        }
        const QStringList extra = added.arguments().mid(1);
        for (const QString& argument : extra) {
            s.commandLine.appendSwitch(argument.mid(2));
        }
        // The engine reads its switches from this variable; it is cleared with the helper path.
        s.hadChromiumFlags = qEnvironmentVariableIsSet(kChromiumFlagsVariable);
        s.previousChromiumFlags = qgetenv(kChromiumFlagsVariable);
        QByteArray flags = s.previousChromiumFlags;
        for (const QString& argument : extra) {
            flags += (flags.isEmpty() ? "" : " ") + argument.toLocal8Bit();
        }
        if (settings.log_severity == LOGSEVERITY_DISABLE) {
            flags += QByteArray(flags.isEmpty() ? "" : " ") + "--disable-logging";
        }
        qputenv(kChromiumFlagsVariable, flags);
        // Helper processes are this executable again, not Qt's own helper.
        const QString helper =
            settings.browser_subprocess_path.isEmpty() ? executablePath() : settings.browser_subprocess_path;
        qputenv(kProcessPathVariable, helper.toLocal8Bit());
        s.initialized = true;
    }
    if (!QCoreApplication::instance()) {
        // Qt WebEngine needs this before the application object exists. With a share context
        // already set, neither the application object nor the engine's start-up routine makes
        // one: the GL driver (a software one without a GPU, slow to load) loads once a browser is
        // wanted, not before the first window paints.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        s.shareContext = new QOpenGLContext;
        qt_gl_set_global_share_context(s.shareContext);
        qAddPreRoutine(startContext);
    } else {
        startContext();
    }
    return true;
}

bool BrowserProcess::isInitialized()
{
    QMutexLocker lock(&state().mutex);
    return state().initialized;
}

bool BrowserProcess::isContextInitialized()
{
    return state().contextInitialized.load();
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

CommandLine BrowserProcess::globalCommandLine()
{
    QMutexLocker lock(&state().mutex);
    return state().commandLine;
}

void BrowserProcess::prepareGraphics()
{
    Q_ASSERT(BrowserUiThread::isMainThread());
    QOpenGLContext* context = state().shareContext;
    if (!context || context->isValid() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    // As the application object would have made it.
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        qWarning("BrowserProcess: the shared OpenGL context could not be made");
    }
}

QWebEngineProfile* BrowserProcess::profile()
{
    Q_ASSERT(BrowserUiThread::isMainThread());
    State& s = state();
    prepareGraphics();
    if (!s.profile) {
        // The process's first profile starts Chromium, which may end the process from inside this
        // constructor.
        EngineExitGuard::starting(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit(),
                                  likelyStartFailureCause(globalCommandLine()));
        // No storage name: off the record, cache and cookies in memory only.
        s.profile = new QWebEngineProfile;
        EngineExitGuard::started();
        s.profile->settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s.profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        QObject::connect(s.profile, &QWebEngineProfile::downloadRequested, s.profile,
                         [](QWebEngineDownloadItem* download) { download->cancel(); });
    }
    return s.profile;
}

void BrowserProcess::deleteAllCookies()
{
    profile()->cookieStore()->deleteAllCookies();
}

void BrowserProcess::notePageCreated()
{
    State& s = state();
    if (s.environmentCleared) {
        return;
    }
    s.environmentCleared = true;
    qunsetenv(kProcessPathVariable);
    if (s.hadChromiumFlags) {
        qputenv(kChromiumFlagsVariable, s.previousChromiumFlags);
    } else {
        qunsetenv(kChromiumFlagsVariable);
    }
}

void BrowserProcess::shutdown()
{
    BrowserUiThread::stop();
    State& s = state();
    // Pages deleted late still need their profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete s.profile.data();
    QMutexLocker lock(&s.mutex);
    s.app.clear();
    s.initialized = false;
}

QString BrowserProcess::executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
