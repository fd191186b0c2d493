// Answers of any size: a huge search, pictures and downloads, a play list of 20,000 sounds, answers
// with 20,000 cookies, a sound holding a huge cover, and a page that floods the bridge.
#include "BrowserTestSupport.h"
#include "DemoPictures.h"
#include "HostileAnswers.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "core/AppPaths.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoParseWebMedia.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

namespace probe {
namespace {
// The time the last flood's play request needed to leave, in ms (-1: it never did).
qint64& floodDelayMs()
{
    // A function-local static lets the flood row's action store the delay and its check and detail
    // read it later without captures; -1 is left when the sound never changed within 60 seconds,
    // and the check needs a value of 0 or more, so that case fails.
    static qint64 delay = -1;
    return delay;
}

// Set by the cover-atom row's action from its wait on sound 2, then read by that row's check and
// detail; like the delay above it is shared across the lambdas through a static.
bool& coverAtomPlayed()
{
    static bool played = false;
    return played;
}
} // namespace

// Each row is keyed by name and built, in order, from the service paths, the fault kind (empty
// where no hostile answer is played), a set-up, an action, a time in ms, a pass check and a detail
// text.
void addAnswerRows(HostileTable* table)
{
    // The search for "演示" gets a huge answer; passing needs the pop-up shown with more than one
    // row and a first row reading exactly "  途沃", with its two leading spaces.
    table->insert(
        QStringLiteral("search"),
        HostileRow{{QStringLiteral("/pc/search/all")},
                   QStringLiteral("huge-search"),
                   logIn,
                   [](WidgetManager* hub) { typeSearch(hub, QStringLiteral("演示")); },
                   8000,
                   [](WidgetManager* hub) {
                       // searchWidget() may give null, so both lambdas test the pointer before
                       // reading its result list.
                       TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
                       return popup && popup->isVisible() && popup->resultList()->count() > 1 &&
                              popup->resultList()->item(0)->text() == QStringLiteral("  途沃");
                   },
                   [](WidgetManager* hub) {
                       TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
                       // Without a pop-up the detail reports 0 rows rather than reading through a
                       // null pointer.
                       return QStringLiteral("%1 rows shown").arg(popup ? popup->resultList()->count() : 0);
                   }});
    // The user's picture comes with the login, the cover with the sound; the second login finds
    // the picture in the cache.
    const auto loginPlayAgain = [](WidgetManager* hub) {
        // Each failed wait ends the sequence early; the row's check then fails on loggedIn or
        // playing(2).
        typeLogin(hub->loginWidget());
        if (!QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000)) {
            return;
        }
        emit hub->webMessageParser()->signal_soundPlayDo(2, false);
        if (!QTest::qWaitFor([] { return playing(2); }, 15000)) {
            return;
        }
        // Logging out and in again makes the second login and play fetch the avatar and cover once
        // more, this time with the picture already cached.
        emit hub->mainWidget()->signal_resetApplication();
        if (!loginShown(hub)) {
            return;
        }
        typeLogin(hub->loginWidget());
        if (QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000)) {
            // The last play is only emitted, not awaited; the row's 5000 ms watch is what gives it
            // time.
            emit hub->webMessageParser()->signal_soundPlayDo(2, false);
        }
    };
    // The same road with the service's normal answers: the figures the hostile rows compare with.
    table->insert(QStringLiteral("normal"),
                  HostileRow{{},
                             QString(),
                             loginShown,
                             loginPlayAgain,
                             5000,
                             [](WidgetManager* hub) { return loggedIn(hub) && playing(2); },
                             [](WidgetManager*) { return imageFolderState(); }});
    // Same check and detail as "normal", with the avatar and sound 2's cover answered huge, so the
    // image folder states of the two rows can be compared.
    table->insert(QStringLiteral("picture"),
                  HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                             QStringLiteral("huge-picture"),
                             loginShown,
                             loginPlayAgain,
                             5000,
                             [](WidgetManager* hub) { return loggedIn(hub) && playing(2); },
                             [](WidgetManager*) { return imageFolderState(); }});
    // Both kinds share every part but the row name: "huge-download" is stored as "download", the
    // undeclared one as "download-undeclared".
    for (const QString& kind :
         {QStringLiteral("huge-download"), QStringLiteral("huge-download-undeclared")}) {
        table->insert(kind == QLatin1String("huge-download") ? QStringLiteral("download")
                                                             : QStringLiteral("download-undeclared"),
                      HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                                 kind,
                                 loginShown,
                                 loginPlayAgain,
                                 5000,
                                 [](WidgetManager* hub) {
                                     // Beyond the normal check, the image folder must end with " 0
                                     // temporaries" and report no largest file of five or more
                                     // digits in KiB: "largest 9999 KiB" passes, "largest 12345
                                     // KiB" fails.
                                     return loggedIn(hub) && playing(2) &&
                                            imageFolderState().endsWith(QLatin1String(" 0 temporaries")) &&
                                            !imageFolderState().contains(
                                                QRegularExpression(QStringLiteral("largest [0-9]{5,} KiB")));
                                 },
                                 [](WidgetManager*) { return imageFolderState(); }});
    }
    // The check compares the play list's count with HostileAnswers::kListSounds and also needs
    // libVLC playing, so a list that loads but stops playback fails.
    table->insert(QStringLiteral("list"),
                  HostileRow{{QStringLiteral("/sound/info-ids")},
                             QStringLiteral("huge-list"),
                             logIn,
                             // The page asks for three; the service answers with 20,000.
                             [](WidgetManager* hub) {
                                 emit hub->webMessageParser()->signal_soundPlayListDo(QJsonArray{1, 2, 3});
                             },
                             15000,
                             [](WidgetManager*) {
                                 return media()->getPlayListManager()->count() ==
                                            HostileAnswers::kListSounds &&
                                        media()->player() && media()->player()->libVlcPlaying();
                             },
                             [](WidgetManager*) {
                                 // The size uses integer division, so a catch.dat of 1536 bytes
                                 // reports 1 KiB.
                                 return QStringLiteral("%1 in the list, catch.dat %2 KiB")
                                     .arg(media()->getPlayListManager()->count())
                                     .arg(QFileInfo(catchFilePath()).size() / 1024);
                             }});
    // Two sounds' details, each answer's head with 20,000 cookies and 20,000 other lines.
    table->insert(QStringLiteral("cookies"),
                  HostileRow{{QStringLiteral("/sound/info")},
                             QStringLiteral("huge-cookies"),
                             logIn,
                             [](WidgetManager* hub) {
                                 // Sound 3 is only asked for once sound 2 plays within 30 seconds;
                                 // otherwise playing(3) stays false and the row fails.
                                 emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                 if (QTest::qWaitFor([] { return playing(2); }, 30000)) {
                                     emit hub->webMessageParser()->signal_soundPlayDo(3, false);
                                 }
                             },
                             8000,
                             [](WidgetManager*) { return playing(3); },
                             [](WidgetManager*) {
                                 return QStringLiteral("sound %1 playing").arg(media()->getCurrentSoundId());
                             }});
    // Sound 2's m4a holds a cover of 256 MiB, which libVLC reads whole (about twice its size in
    // memory, its allowance in faults); then sound 3 plays the normal way.
    table->insert(QStringLiteral("cover-atom"),
                  HostileRow{{QStringLiteral("/sound/info")},
                             QStringLiteral("cover-atom"),
                             [](WidgetManager* hub) {
                                 // The fault is set in the set-up, before the login, so it is
                                 // already in place when sound 2 is fetched.
                                 setFault({QString::fromLatin1(HostileAnswers::kCoverAtomPath)},
                                          QStringLiteral("cover-atom-m4a"));
                                 return logIn(hub);
                             },
                             [](WidgetManager* hub) {
                                 emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                 // Up to 60 seconds for the huge cover to be read; the result is
                                 // kept for the check and the detail.
                                 coverAtomPlayed() = QTest::qWaitFor([] { return playing(2); }, 60000);
                                 // The fault is cleared before sound 3 is asked for, so sound 3
                                 // gets the service's normal answers; the check needs both sounds
                                 // to have played.
                                 post(QStringLiteral("/__fault/clear"), {});
                                 emit hub->webMessageParser()->signal_soundPlayDo(3, false);
                             },
                             8000,
                             [](WidgetManager*) { return coverAtomPlayed() && playing(3); },
                             [](WidgetManager*) {
                                 return QStringLiteral("sound 2 %1, sound %2 playing")
                                     .arg(coverAtomPlayed() ? QStringLiteral("played")
                                                            : QStringLiteral("never played"))
                                     .arg(media()->getCurrentSoundId());
                             }});
    // The page floods the bridge, 50,000 messages in a second; a second later it asks for a sound,
    // which must not wait behind the flood.
    table->insert(
        QStringLiteral("flood"),
        HostileRow{
            {},
            QString(),
            logIn,
            [](WidgetManager*) {
                // 50 batches of 1000 messages, one batch every 20 ms, give the 50,000 messages in
                // about a second; floodDone turns true after the last batch.
                const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
                browsertest::evalJs(
                    browser, QStringLiteral(
                                 "window.floodDone = false; var batches = 0;"
                                 "var flood = setInterval(function () {"
                                 "  for (var i = 0; i < 1000; ++i) window.cefQuery({request: "
                                 "    '{\"name\":\"page.noise\",\"param\":{}}', onFailure: function () {}});"
                                 "  if (++batches === 50) { clearInterval(flood); floodDone = true; }"
                                 "}, 20); true"));
                // If the flood never finishes within 30 seconds the action stops here and the
                // delay is not set, so the check fails.
                if (!browsertest::waitForJs(browser, QStringLiteral("floodDone"), 30000)) {
                    return;
                }
                // The pause puts the second between the flood's end and the play request.
                QTest::qWait(1000);
                browsertest::evalJs(
                    browser, QStringLiteral("window.cefQuery({request: '{\"name\":\"sound.play.do\","
                                            "\"param\":{\"id\":2}}', onFailure: function () {}}); true"));
                // The timer starts right after the request is evaluated, so the delay runs from
                // then until the current sound id reads "2".
                QElapsedTimer sent;
                sent.start();
                if (QTest::qWaitFor([] { return media()->getCurrentSoundId() == QLatin1String("2"); },
                                    60000)) {
                    // Written only when the sound changed; 1200 ms passes the check, 5000 ms or
                    // more fails it.
                    floodDelayMs() = sent.elapsed();
                }
            },
            8000,
            // Held back by a second at most, with room for a loaded machine.
            [](WidgetManager*) { return playing(2) && floodDelayMs() >= 0 && floodDelayMs() < 5000; },
            [](WidgetManager*) {
                // Prints -1 when the play request never got through.
                return QStringLiteral("play request %1 ms after it was sent").arg(floodDelayMs());
            }});
}
} // namespace probe
