#include "ProbeSupport.h"

#include "BrowserTestSupport.h"
#include "LocalServiceDemo.h"
#include "core/AppPaths.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoWebView.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>

namespace probe {
QString base()
{
    return qEnvironmentVariable("TUVO_PROBE_BASE");
}

bool post(const QString& path, const QList<QPair<QString, QString>>& fields)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.setQueryItems(fields);
    QNetworkReply* reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    const bool ok =
        done && reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"state\":1");
    delete reply;
    return ok;
}

void setFault(const QStringList& paths, const QString& kind)
{
    for (const QString& path : paths) {
        if (!post(QStringLiteral("/__fault"),
                  {{QStringLiteral("path"), path}, {QStringLiteral("kind"), kind}})) {
            std::printf("no fault %s %s\n", qPrintable(path), qPrintable(kind));
        }
    }
}

// Every file the client keeps, by content; the browser's own profile and the log are left out.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    for (const QString& root : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                qEnvironmentVariable("TUVO_PROBE_DOWNLOADS")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("QtWebEngine")) || path.contains(QLatin1String("/log/"))) {
                continue;
            }
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                files.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
            }
        }
    }
    return files;
}

QStringList changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList names;
    const QString home = QDir::homePath() + QLatin1Char('/');
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (before.value(it.key()) != it.value()) {
            names << QString(it.key()).remove(home);
        }
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key())) {
            names << QString(it.key()).remove(home) + QStringLiteral(" (gone)");
        }
    }
    return names;
}

void typeLogin(TuvoLoginWidget* login)
{
    const LocalServiceDemo::Account account;
    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->setText(account.username);
    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(account.password);
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonLogin")), Qt::LeftButton);
}

bool loggedIn(WidgetManager* hub)
{
    return hub->session() == WidgetManager::Session::LoggedIn && hub->mainWidget()->isVisible() &&
           hub->mainWidget()->webView()->isVisible();
}

bool logIn(WidgetManager* hub)
{
    if (!QTest::qWaitFor([hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 30000)) {
        return false;
    }
    typeLogin(hub->loginWidget());
    return QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000);
}

QString pageState()
{
    const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
    return browser ? browsertest::evalJs(browser, QStringLiteral("document.title + ' ' + location.pathname"),
                                         5000)
                         .toString()
                   : QString();
}

TuvoMediaManager* media()
{
    return LazySingleton<TuvoMediaManager>::instance();
}

// Heard, not only asked for: libVLC itself plays that sound.
bool playing(int id)
{
    return media()->getPlayStatus() == MUESIC_PLAY_PLAYING &&
           media()->getCurrentSoundId() == QString::number(id) && media()->player() &&
           media()->player()->libVlcPlaying();
}

// What the user is told plays: the bottom bar's name of a demo sound, with libVLC playing.
bool shownPlaying(WidgetManager* hub, int id)
{
    auto* name = hub->mainWidget()->bottomBar()->findChild<QLabel*>(QStringLiteral("labelMusicName"));
    return name && name->text() == QStringLiteral("演示歌曲 %1").arg(id) && media()->player() &&
           media()->player()->libVlcPlaying();
}

QWidget* visibleWindowOf(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits(className)) {
            return window;
        }
    }
    return nullptr;
}

// Typed as an input method commits Chinese text (key events cannot carry it).
void typeSearch(WidgetManager* hub, const QString& text)
{
    // Searches typed before the first page loads are dropped, as for a user; a loaded machine
    // can take seconds past the login to get there.
    (void)QTest::qWaitFor([hub] { return hub->mainWidget()->isWebReady(); }, 30000);
    auto* box = hub->mainWidget()->titleBar()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    box->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

qint64 pageAsksToPlay(int id)
{
    browsertest::evalJs(SimpleHandler::instance()->mainBrowser(),
                        QStringLiteral("window.cefQuery({request: '{\"name\":\"sound.play.do\","
                                       "\"param\":{\"id\":%1}}', onFailure: function () {}}); true")
                            .arg(id));
    QElapsedTimer sent;
    sent.start();
    const QString wanted = QString::number(id);
    return QTest::qWaitFor([&wanted] { return media()->getCurrentSoundId() == wanted; }, 60000)
               ? sent.elapsed()
               : -1;
}

QTemporaryDir& downloads()
{
    static QTemporaryDir folder;
    return folder;
}

// Resident memory of this process, in KiB: now (VmRSS) or at its peak since the last reset (VmHWM).
// Files in the picture cache and the download temporaries left in it.
QString imageFolderState()
{
    qint64 largest = 0;
    int temporaries = 0;
    const QFileInfoList files = QDir(imageFolderPath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        largest = std::max(largest, file.size());
        temporaries += file.fileName().contains(QLatin1String(".tuvo{")) ? 1 : 0;
    }
    return QStringLiteral("%1 files, largest %2 KiB, %3 temporaries")
        .arg(files.size())
        .arg(largest / 1024)
        .arg(temporaries);
}

bool loginShown(WidgetManager* hub)
{
    return QTest::qWaitFor([hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 30000);
}

bool startRow(WidgetManager* hub, Watchdog* watchdog, const std::function<bool(WidgetManager*)>* setUp,
              const QString& name)
{
    if (!setUp) {
        std::printf("no row %s\n", qPrintable(name));
        hub->slot_appQuit();
        return false;
    }
    observer() = new Observer(hub);
    if (!(*setUp)(hub)) {
        std::printf("setup failed\n");
        std::fflush(stdout);
        watchdog->disarm();
        hub->slot_appQuit();
        return false;
    }
    QTest::qWait(500);
    observer()->clear();
    return true;
}
} // namespace probe
