// Pictures: a 4096 x 4096 cover and user picture in 16-bit RGBA, decoded at the size shown, and a
// page that plays five sounds a second for a minute, each with its own 8 MiB cover that does not
// decode, while the picture folder keeps to its bound.
#include "DemoPictures.h"
#include "HostileAnswers.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "core/AppPaths.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

namespace probe {
namespace {
constexpr int kCoverFloodMs = 60000;
constexpr int kCoverEveryMs = 200;

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        bytes += file.size();
    }
    return bytes;
}

// The bottom bar shows sound's own cover: its crop in the picture folder, not the default.
bool coverShown(WidgetManager* hub, int sound)
{
    const auto* cover = hub->mainWidget()->findChild<QWidget*>(QStringLiteral("widgetPicBack"));
    const QString address = base() + DemoPictures::coverPath(sound);
    const QString picture = NetWorkDownloadReplyHolder::cacheFilePath(address, imageFolderPath());
    return cover &&
           cover->styleSheet().contains(croppedImageFilePath(picture, cover->width(), cover->height()));
}

bool headShown(WidgetManager* hub)
{
    const auto* head = hub->mainWidget()->findChild<QLabel*>(QStringLiteral("labelHead"));
    return head && !head->pixmap(Qt::ReturnByValue).isNull();
}

bool foldersWithinBounds()
{
    return folderBytes(imageFolderPath()) <= kImageFolderBytes &&
           folderBytes(bellFolderPath()) <= kBellFolderBytes;
}

QString foldersState()
{
    return QStringLiteral("%1; pictures %2 MiB, cuts %3 MiB")
        .arg(imageFolderState())
        .arg(folderBytes(imageFolderPath()) / (1024 * 1024))
        .arg(folderBytes(bellFolderPath()) / (1024 * 1024));
}

// Sound 2 played and its cover shown: what a user does after the hostile part.
bool playTwo(WidgetManager* hub)
{
    emit hub->webMessageParser()->signal_soundPlayDo(2, false);
    return QTest::qWaitFor([hub] { return playing(2) && coverShown(hub, 2); }, 20000);
}
} // namespace

void addPictureRows(HostileTable* table)
{
    // The user's picture comes with the login: the fault must be in place before it.
    table->insert(QStringLiteral("picture-4096"),
                  HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                             QStringLiteral("large-picture"),
                             loginShown,
                             [](WidgetManager* hub) {
                                 typeLogin(hub->loginWidget());
                                 if (QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000) &&
                                     playTwo(hub)) {
                                     (void)QTest::qWaitFor([hub] { return headShown(hub); }, 10000);
                                 }
                             },
                             3000,
                             [](WidgetManager* hub) {
                                 return loggedIn(hub) && playing(2) && coverShown(hub, 2) && headShown(hub);
                             },
                             [](WidgetManager* hub) {
                                 return QStringLiteral("cover %1, user picture %2; %3")
                                     .arg(coverShown(hub, 2) ? "shown" : "not shown",
                                          headShown(hub) ? "shown" : "not shown", imageFolderState());
                             }});
    table->insert(QStringLiteral("covers"),
                  HostileRow{{QLatin1String(HostileAnswers::kOwnCoverPath)},
                             QStringLiteral("undecodable-picture"),
                             logIn,
                             [](WidgetManager* hub) {
                                 QElapsedTimer flood;
                                 flood.start();
                                 for (int i = 0; flood.elapsed() < kCoverFloodMs; ++i) {
                                     emit hub->webMessageParser()->signal_soundPlayDo(
                                         HostileAnswers::kCoverSoundsFirst + i % HostileAnswers::kCoverSounds,
                                         false);
                                     QTest::qWait(kCoverEveryMs);
                                 }
                                 playTwo(hub);
                             },
                             3000,
                             // Covers that were tried are not kept; the rest (a cover that arrived
                             // after the next sound's was asked for is not tried) count towards
                             // the bound.
                             [](WidgetManager* hub) {
                                 return playing(2) && coverShown(hub, 2) && foldersWithinBounds();
                             },
                             [](WidgetManager*) { return foldersState(); }});
}
} // namespace probe
