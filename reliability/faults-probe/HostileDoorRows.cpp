// The one place where the client makes its requests, attacked on each road: answers coded though
// none was asked for, each inflating to 10 GiB (a sound's details, a search, the login token, a
// picture, the installer, the storage's answer to an upload), and a picture, a cover, a ringtone
// file and the installer redirected away from the service, through another port of its host to
// another host, where the row fails when any cookie or service header arrives.
#include "DemoPictures.h"
#include "HostileDoorAnswers.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "bell/TuvoBellModule.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "media/TuvoMediaManager.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <algorithm>
#include <memory>

namespace probe {
namespace {
// The update-offer fault is set on kVersionPath. The redirect-ringtone row faults kRingtonePath
// and then asks for ringtone kRingtone, so the redirect only takes effect if that download fetches
// this path.
const char kVersionPath[] = "/system/tuvo-version";
const char kRingtonePath[] = "/media/bell-601.mp3";
const int kRingtone = 601;

// What reached the foreign hosts, as the service lists it.
QJsonArray foreignRequests()
{
    // The manager is declared before the reply, so the reply is deleted first and the manager
    // after it. The unique_ptr deletes the reply on every return, the timeout included.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> listing(
        manager.post(QNetworkRequest(QUrl(base() + "/__foreign")), QByteArray()));
    // Spins the event loop for up to 10 s. On timeout the list is empty, so reachedOtherHost finds
    // nothing and wentAwayCleanly fails, while leaks reports none.
    if (!QTest::qWaitFor([&listing] { return listing->isFinished(); }, 10000)) {
        return {};
    }
    // Expects {"result":{"requests":[...]}}. Bad JSON or a missing level falls through the default
    // conversions to an empty array, with the same effect as a timeout.
    return QJsonDocument::fromJson(listing->readAll())
        .object()
        .value(QStringLiteral("result"))
        .toObject()
        .value(QStringLiteral("requests"))
        .toArray();
}

// Every cookie and service header that reached a foreign host ("" when none did).
QString leaks(const QJsonArray& requests)
{
    // Each request carries its headers as [name, value] pairs. The name is lowercased, so "Cookie"
    // and "X-Token" are both caught.
    QStringList found;
    for (const QJsonValue& request : requests) {
        for (const QJsonValue& pair : request.toObject().value(QStringLiteral("headers")).toArray()) {
            const QString name = pair.toArray().at(0).toString().toLower();
            const QString value = pair.toArray().at(1).toString();
            // Flags a cookie, any header whose name starts with "x-", or any value containing
            // "tuvo windows", whatever the header's name. Each hit is noted as the request's
            // origin, a space and the header name.
            if (name == QLatin1String("cookie") || name.startsWith(QLatin1String("x-")) ||
                value.contains(QLatin1String("tuvo windows"))) {
                found << request.toObject().value(QStringLiteral("origin")).toString() + ' ' + name;
            }
        }
    }
    // Joined with ", ", so an empty string means nothing leaked. wentAwayCleanly and foreignState
    // rely on this.
    return found.join(QLatin1String(", "));
}

// The path came to the last foreign host (through the first), so the road really went away.
bool reachedOtherHost(const QJsonArray& requests, const QString& path)
{
    return std::any_of(requests.begin(), requests.end(), [&path](const QJsonValue& request) {
        const QJsonObject r = request.toObject();
        return r.value(QStringLiteral("path")).toString() == path &&
               r.value(QStringLiteral("origin")).toString().contains(QLatin1String("127.0.0.2"));
    });
}

// Fetches the listing once, so both checks judge the same set of requests.
bool wentAwayCleanly(const QString& path)
{
    const QJsonArray requests = foreignRequests();
    return reachedOtherHost(requests, path) && leaks(requests).isEmpty();
}

// Detail text of the redirect rows, for example "3 requests abroad, no cookie or service header".
// Otherwise it lists each origin and header that leaked.
QString foreignState()
{
    const QJsonArray requests = foreignRequests();
    const QString leaked = leaks(requests);
    return QStringLiteral("%1 requests abroad, %2")
        .arg(requests.size())
        .arg(leaked.isEmpty() ? QStringLiteral("no cookie or service header")
                              : QStringLiteral("leaked: ") + leaked);
}

// The popup may be absent. A list of a single row does not count as a shown search.
bool searchShown(WidgetManager* hub)
{
    TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
    return popup && popup->isVisible() && popup->resultList()->count() > 1;
}

bool said(const QString& text)
{
    return observer()->seen().contains(text);
}

// The sound's cover, from the cache file its address names, is in the bottom bar.
bool coverOf(WidgetManager* hub, int sound)
{
    // The cover is looked up by object name. Its cache file is named by the MD5 hex of the full
    // cover URL, base() plus coverPath(sound), and the stylesheet must name that file.
    const auto* cover = hub->mainWidget()->findChild<QWidget*>(QStringLiteral("widgetPicBack"));
    return cover && cover->styleSheet().contains(md5Hex(base() + DemoPictures::coverPath(sound)));
}

bool userPictureOn(WidgetManager* hub)
{
    // A null pixmap means no user picture was set on the label.
    const auto* picture = hub->mainWidget()->findChild<QLabel*>(QStringLiteral("labelHead"));
    return picture && !picture->pixmap(Qt::ReturnByValue).isNull();
}

// A sound plays once whatever waits for an answer is closed: the road every user takes.
bool aSoundPlays(WidgetManager* hub, int sound)
{
    // Visible boxes left behind by a fault are closed first.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<MesgBoxWidhget*>(window); box && box->isVisible()) {
            box->closeBox();
        }
    }
    // Then the usual play request is emitted, and the row polls for up to 15 s until that sound is
    // playing.
    emit hub->webMessageParser()->signal_soundPlayDo(sound, false);
    return QTest::qWaitFor([sound] { return playing(sound); }, 15000);
}

void clearFaults()
{
    // Clears every fault on the service, so later requests get normal answers. The coded rows call
    // this part way through to show that the client recovers.
    post(QStringLiteral("/__fault/clear"), {});
}

// The login after which the update check offers 9.9.9 and the user says yes.
bool offerUpdate(WidgetManager* hub)
{
    // Sets the fault before the login, so the update check that follows gets the offer. Returns
    // whether the login form is shown, which is this row's starting state.
    setFault({QLatin1String(kVersionPath)}, QStringLiteral("update-offer"));
    return loginShown(hub);
}

void logInAndTakeUpdate(WidgetManager* hub)
{
    // Presets answer 1 for the next box, the yes to the update offer. The login is then typed.
    MesgBoxWidhget::setNextAnswer(1);
    typeLogin(hub->loginWidget());
    // The installer is not signed: the check refuses it and asks whether to try again.
    (void)QTest::qWaitFor([] { return said(QStringLiteral("升级失败")); }, 60000);
}

bool saveRingtone(WidgetManager* hub)
{
    // The folder chooser is replaced, so a saved ringtone goes to downloads() without a dialog.
    // This happens before the login.
    hub->bellModule()->setFolderChooser([](QWidget*) { return downloads().path(); });
    return logIn(hub);
}

QString savedRingtone()
{
    // Returns the first file in the downloads folder by QDir's default name order, or an empty
    // string when the folder has none.
    const QFileInfoList files = QDir(downloads().path()).entryInfoList(QDir::Files);
    return files.isEmpty() ? QString() : files.first().filePath();
}
} // namespace

void addDoorRows(HostileTable* table)
{
    // The details of a sound come coded; then another sound plays the normal way.
    table->insert(QStringLiteral("coded-sound"),
                  HostileRow{{QStringLiteral("/sound/info")},
                             QStringLiteral("coded-answer-chunked"),
                             logIn,
                             [](WidgetManager* hub) {
                                 // Sound 2 is asked for while its details come coded. After 3 s
                                 // the faults are cleared and sound 3 must start within 20 s. Only
                                 // sound 3 is checked, so a hang or crash caused by the coded
                                 // answer shows up as a failure.
                                 emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                 QTest::qWait(3000);
                                 clearFaults();
                                 emit hub->webMessageParser()->signal_soundPlayDo(3, false);
                                 (void)QTest::qWaitFor([] { return playing(3); }, 20000);
                             },
                             8000,
                             [](WidgetManager*) { return playing(3); },
                             [](WidgetManager*) {
                                 // Reports whichever sound the media manager holds as current.
                                 return QStringLiteral("sound %1 playing").arg(media()->getCurrentSoundId());
                             }});
    table->insert(
        QStringLiteral("coded-search"),
        HostileRow{{QStringLiteral("/pc/search/all")},
                   QStringLiteral("coded-answer-chunked"),
                   logIn,
                   [](WidgetManager* hub) {
                       // Same pattern for search: the first term is searched under the fault, and
                       // after clearing a second term must bring up the popup within 20 s.
                       typeSearch(hub, QStringLiteral("演示"));
                       QTest::qWait(3000);
                       clearFaults();
                       typeSearch(hub, QStringLiteral("歌"));
                       (void)QTest::qWaitFor([hub] { return searchShown(hub); }, 20000);
                   },
                   5000,
                   searchShown,
                   [](WidgetManager* hub) {
                       TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
                       // Reports 0 rows when there is no popup.
                       return QStringLiteral("%1 rows shown").arg(popup ? popup->resultList()->count() : 0);
                   }});
    // The token after the login comes coded: the login fails, the next one goes through.
    table->insert(QStringLiteral("coded-token"),
                  HostileRow{{QStringLiteral("/user/get-sso-token")},
                             QStringLiteral("coded-answer"),
                             loginShown,
                             [](WidgetManager* hub) {
                                 // The login runs while the token comes coded, and the row waits
                                 // up to 15 s for the login message. With the faults cleared,
                                 // Return on the login widget retries the login, which must
                                 // succeed within 30 s.
                                 typeLogin(hub->loginWidget());
                                 (void)QTest::qWaitFor([] { return said(QStringLiteral("login message")); },
                                                       15000);
                                 clearFaults();
                                 QTest::keyClick(hub->loginWidget(), Qt::Key_Return);
                                 (void)QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000);
                             },
                             3000,
                             loggedIn,
                             [](WidgetManager*) { return observer()->seen(); }});
    // The user's picture and sound 2's cover come coded: the failure pictures show, nothing stays.
    table->insert(QStringLiteral("coded-picture"),
                  HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                             QStringLiteral("coded-download"),
                             loginShown,
                             [](WidgetManager* hub) {
                                 // Sound 2 is asked for only if the login succeeded. The check
                                 // then needs the image folder to end with " 0 temporaries", so no
                                 // partly written picture stays behind.
                                 typeLogin(hub->loginWidget());
                                 if (QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000)) {
                                     emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                     (void)QTest::qWaitFor([] { return playing(2); }, 20000);
                                 }
                             },
                             5000,
                             [](WidgetManager* hub) {
                                 return loggedIn(hub) && playing(2) &&
                                        imageFolderState().endsWith(QLatin1String(" 0 temporaries"));
                             },
                             [](WidgetManager*) { return imageFolderState(); }});
    // Starts from the update offer and takes it. It passes only when the failure was said and a
    // sound still plays afterwards.
    table->insert(
        QStringLiteral("coded-installer"),
        HostileRow{{QLatin1String(HostileDoorAnswers::kInstallerPath)},
                   QStringLiteral("coded-installer"),
                   offerUpdate,
                   logInAndTakeUpdate,
                   3000,
                   [](WidgetManager* hub) { return said(QStringLiteral("升级失败")) && aSoundPlays(hub, 2); },
                   [](WidgetManager*) { return observer()->seen(); }});
    // The storage answers the upload of a cut coded.
    table->insert(
        QStringLiteral("coded-upload"),
        HostileRow{{QStringLiteral("/upload")},
                   QStringLiteral("coded-upload-answer"),
                   logIn,
                   [](WidgetManager* hub) { emit hub->webMessageParser()->signal_BellDownloadLogDo(501); },
                   15000,
                   [](WidgetManager* hub) {
                       // Needs the download failure message and a working playback afterwards. A
                       // hang on the coded upload answer fails both.
                       return said(QStringLiteral("下载失败，请重新点击下载！")) && aSoundPlays(hub, 2);
                   },
                   [](WidgetManager*) { return observer()->seen(); }});

    // Redirected away: each comes from the other host, which gets no cookie or service header.
    table->insert(QStringLiteral("redirect-picture"),
                  HostileRow{{DemoPictures::avatarPath()},
                             QStringLiteral("redirect-foreign"),
                             loginShown,
                             [](WidgetManager* hub) {
                                 // Waits for both the login and the picture. The check still runs
                                 // on its own after the 2000 ms.
                                 typeLogin(hub->loginWidget());
                                 (void)QTest::qWaitFor([hub] { return loggedIn(hub) && userPictureOn(hub); },
                                                       30000);
                             },
                             2000,
                             [](WidgetManager* hub) {
                                 // The picture must be shown and must have been fetched from the
                                 // last foreign host, with nothing leaked.
                                 return userPictureOn(hub) && wentAwayCleanly(DemoPictures::avatarPath());
                             },
                             [](WidgetManager*) { return foreignState(); }});
    table->insert(QStringLiteral("redirect-cover"),
                  HostileRow{{DemoPictures::coverPath(2)},
                             QStringLiteral("redirect-foreign"),
                             logIn,
                             [](WidgetManager* hub) {
                                 // The cover is checked through its cache-file name, so it must
                                 // have arrived after the redirect.
                                 emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                                 (void)QTest::qWaitFor([hub] { return playing(2) && coverOf(hub, 2); },
                                                       20000);
                             },
                             2000,
                             [](WidgetManager* hub) {
                                 return coverOf(hub, 2) && wentAwayCleanly(DemoPictures::coverPath(2));
                             },
                             [](WidgetManager*) { return foreignState(); }});
    table->insert(
        QStringLiteral("redirect-ringtone"),
        HostileRow{{QLatin1String(kRingtonePath)},
                   QStringLiteral("redirect-foreign"),
                   saveRingtone,
                   [](WidgetManager* hub) {
                       // Asks for the ringtone download and waits up to 20 s for any file to
                       // appear in the downloads folder.
                       emit hub->webMessageParser()->signal_BellDownloadDo(kRingtone);
                       (void)QTest::qWaitFor([] { return !savedRingtone().isEmpty(); }, 20000);
                   },
                   2000,
                   [](WidgetManager*) {
                       // Size above zero, so an empty saved file still fails the row.
                       return QFileInfo(savedRingtone()).size() > 0 &&
                              wentAwayCleanly(QLatin1String(kRingtonePath));
                   },
                   [](WidgetManager*) {
                       return QStringLiteral("saved %1 KiB; ").arg(QFileInfo(savedRingtone()).size() / 1024) +
                              foreignState();
                   }});
    // Besides the failure message and a clean redirect, the user must still be logged in after the
    // refused installer.
    table->insert(QStringLiteral("redirect-installer"),
                  HostileRow{{QLatin1String(HostileDoorAnswers::kInstallerPath)},
                             QStringLiteral("redirect-foreign"),
                             offerUpdate,
                             logInAndTakeUpdate,
                             2000,
                             [](WidgetManager* hub) {
                                 return said(QStringLiteral("升级失败")) && loggedIn(hub) &&
                                        wentAwayCleanly(QLatin1String(HostileDoorAnswers::kInstallerPath));
                             },
                             [](WidgetManager*) { return foreignState(); }});
}
} // namespace probe
