// Texts of any size: a sound name of 4 MiB and a login token of 1 MiB.
#include "HostileAnswers.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/userInfoMgr.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoMiniPlayWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QLabel>
#include <QTest>

namespace probe {
namespace {
// Characters a label of outside text may show.
const int kShownChars = 256;

int shownNameChars(QWidget* window)
{
    auto* name = window ? window->findChild<QLabel*>(QStringLiteral("labelMusicName")) : nullptr;
    return name ? int(name->text().size()) : -1;
}

// What the hostile sound looked like: the bar, the mini player and the main window's title.
struct NameSeen
{
    int bar = -1;
    int mini = -1;
    int title = -1;
};

NameSeen& nameSeen()
{
    static NameSeen seen;
    return seen;
}

bool nameCut(const NameSeen& seen)
{
    for (int chars : {seen.bar, seen.mini, seen.title}) {
        if (chars <= 0 || chars > kShownChars) {
            return false;
        }
    }
    return true;
}

// The login window's message after the first login, and the token held after the second.
QString& tokenMessage()
{
    static QString message;
    return message;
}

int heldTokenChars()
{
    return int(LazySingleton<userInfoMgr>::instance()->getToken().size());
}
} // namespace

void addTextRows(HostileTable* table)
{
    // Sound 2 comes with a name of 4 MiB; then the service answers as it should and sound 3 plays.
    table->insert(QStringLiteral("name"),
                  HostileRow{{QStringLiteral("/sound/info")},
                             QStringLiteral("huge-name"),
                             logIn,
                             [](WidgetManager* hub) {
                                 emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                 if (!QTest::qWaitFor([] { return playing(2); }, 15000)) {
                                     return;
                                 }
                                 // A turn of the event loop paints what the sound's start set.
                                 QTest::qWait(500);
                                 nameSeen() = {shownNameChars(hub->mainWidget()->bottomBar()),
                                               shownNameChars(hub->miniPlayer()),
                                               int(hub->mainWidget()->windowTitle().size())};
                                 post(QStringLiteral("/__fault/clear"), {});
                                 emit hub->webMessageParser()->signal_soundPlayDo(3, false);
                                 // What it ends with, shown tells.
                                 static_cast<void>(
                                     QTest::qWaitFor([hub] { return shownPlaying(hub, 3); }, 15000));
                             },
                             3000,
                             [](WidgetManager* hub) { return nameCut(nameSeen()) && shownPlaying(hub, 3); },
                             [](WidgetManager*) {
                                 const NameSeen& seen = nameSeen();
                                 return QStringLiteral("name of %1 chars shown as %2 (bar) %3 (mini) %4 "
                                                       "(title)")
                                     .arg(HostileAnswers::kNameChars)
                                     .arg(seen.bar)
                                     .arg(seen.mini)
                                     .arg(seen.title);
                             }});
    // The token of 1 MiB fails the login; once the service hands out a normal one, a login works.
    table->insert(
        QStringLiteral("token"),
        HostileRow{{QStringLiteral("/user/get-sso-token")},
                   QStringLiteral("huge-token"),
                   loginShown,
                   [](WidgetManager* hub) {
                       TuvoLoginWidget* login = hub->loginWidget();
                       typeLogin(login);
                       auto* message = login->findChild<QLabel*>(QStringLiteral("labelLoginMsg"));
                       if (!QTest::qWaitFor(
                               [message] { return message->text() == TuvoLoginWidget::tokenFailedText(); },
                               15000)) {
                           return;
                       }
                       tokenMessage() = message->text();
                       post(QStringLiteral("/__fault/clear"), {});
                       typeLogin(login);
                       static_cast<void>(QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000));
                   },
                   3000,
                   [](WidgetManager* hub) {
                       return tokenMessage() == TuvoLoginWidget::tokenFailedText() && loggedIn(hub) &&
                              heldTokenChars() > 0 && heldTokenChars() < HostileAnswers::kTokenChars;
                   },
                   [](WidgetManager*) {
                       return QStringLiteral("first login: \"%1\", then a token of %2 chars held")
                           .arg(tokenMessage())
                           .arg(heldTokenChars());
                   }});
}
} // namespace probe
