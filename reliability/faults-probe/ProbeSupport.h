#pragma once

// What the probe's runs share: the service it talks to, the user's actions on the real client and
// what the user would see, files and memory.
#include "ProbeObserver.h"
#include "ProbeWatchdog.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QTemporaryDir;
class QWidget;
class TuvoLoginWidget;
class TuvoMediaManager;
class WidgetManager;

namespace probe {
// The local service's address (TUVO_PROBE_BASE).
QString base();
// A form POST to the local service; true when it answered state 1.
bool post(const QString& path, const QList<QPair<QString, QString>>& fields);
// The service plays the fault KIND on each path until /__fault/clear.
void setFault(const QStringList& paths, const QString& kind);

// Every file the client keeps, by content; the browser's own profile and the log are left out.
QMap<QString, QByteArray> snapshot();
QStringList changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after);

void typeLogin(TuvoLoginWidget* login);
bool loggedIn(WidgetManager* hub);
// Waits for the login window, logs in with the demo account and waits for the main window.
bool logIn(WidgetManager* hub);
bool loginShown(WidgetManager* hub);
QString pageState();
TuvoMediaManager* media();
// Heard, not only asked for: libVLC itself plays that sound.
bool playing(int id);
// What the user is told plays: the bottom bar's name of a demo sound, with libVLC playing.
bool shownPlaying(WidgetManager* hub, int id);
QWidget* visibleWindowOf(const char* className);
// Typed as an input method commits Chinese text (key events cannot carry it).
void typeSearch(WidgetManager* hub, const QString& text);
// The main browser's page asks for sound id; the time until the client takes it up, in ms, or -1
// when it never does within a minute.
qint64 pageAsksToPlay(int id);
// The folder the ringtone roads save into.
QTemporaryDir& downloads();

// Files in the picture cache and the download temporaries left in it.
QString imageFolderState();

// Starts a row: null setUp (no such row) or a failed set-up prints why and quits the client
// (false); otherwise the observer watches from here, after the client has settled.
bool startRow(WidgetManager* hub, Watchdog* watchdog, const std::function<bool(WidgetManager*)>* setUp,
              const QString& name);

// The row of the table by that name, set up and settled; null when there is none or its set-up
// failed.
template <typename Row>
const Row* setUpRow(WidgetManager* hub, Watchdog* watchdog, const QMap<QString, Row>& table,
                    const QString& name)
{
    const auto found = table.constFind(name);
    const bool known = found != table.constEnd();
    return startRow(hub, watchdog, known ? &found->setUp : nullptr, name) ? &found.value() : nullptr;
}
} // namespace probe
