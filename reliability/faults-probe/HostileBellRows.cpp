// Ringtone roads under a hostile page or service: a page that asks for a box sixty times a second,
// a storage that answers an upload without end, a hundred cuts at once whose sources trickle, and a
// video where a sound should be.
#include "BrowserTestSupport.h"
#include "DemoBells.h"
#include "HostileRow.h"
#include "ProbeObserver.h"
#include "ProbeSupport.h"
#include "bell/TuvoBellModule.h"
#include "bell/TuvoFfmpeg.h"
#include "core/AppPaths.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoParseWebMedia.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace probe {
namespace {
// The most the row had at once, sampled while it runs.
struct Worst
{
    int boxes = 0;
    int cuts = 0;
    int ffmpegs = 0;
    qint64 bellFolderKiB = 0;
};

Worst& worst()
{
    static Worst seen;
    return seen;
}

QList<MesgBoxWidhget*> shownBoxes()
{
    QList<MesgBoxWidhget*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<MesgBoxWidhget*>(window); box && box->isVisible()) {
            boxes << box;
        }
    }
    return boxes;
}

// ffmpeg processes among this process's children.
int ffmpegChildren()
{
    int found = 0;
    const QString parent = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!pid.at(0).isDigit() || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        const QByteArray name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        found += name == "ffmpeg" && fields.value(1) == parent.toLatin1() ? 1 : 0;
    }
    return found;
}

qint64 bellFolderKiB()
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(bellFolderPath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        bytes += file.size();
    }
    return bytes / 1024;
}

void watchBells(WidgetManager* hub)
{
    auto* sample = new QTimer(hub);
    QObject::connect(sample, &QTimer::timeout, [] {
        Worst& seen = worst();
        seen.boxes = std::max(seen.boxes, int(shownBoxes().size()));
        seen.cuts = std::max(seen.cuts, TuvoFfmpeg::runningCount());
        seen.ffmpegs = std::max(seen.ffmpegs, ffmpegChildren());
        seen.bellFolderKiB = std::max(seen.bellFolderKiB, bellFolderKiB());
    });
    sample->start(20);
}

QString worstText()
{
    const Worst& seen = worst();
    return QStringLiteral("at once: %1 boxes, %2 cuts, %3 ffmpeg; ringtone folder %4 KiB, %5 waiting")
        .arg(seen.boxes)
        .arg(seen.cuts)
        .arg(seen.ffmpegs)
        .arg(seen.bellFolderKiB)
        .arg(TuvoFfmpeg::waitingCount());
}

// The observer answers each box as a user who gives up would, and notes what it said.
bool boxSaid(const QString& text)
{
    return observer()->seen().contains(text);
}

// Closes what waits for an answer, then the road every user takes: a sound plays.
bool normalRoadWorks(WidgetManager* hub)
{
    for (MesgBoxWidhget* box : shownBoxes()) {
        box->closeBox();
    }
    emit hub->webMessageParser()->signal_soundPlayDo(2, false);
    return QTest::qWaitFor([] { return playing(2); }, 15000);
}

// The streams ffprobe finds in a file, as "audio,video".
QString streamsOf(const QString& file)
{
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 file});
    if (!probe.waitForFinished(30000)) {
        return QString();
    }
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).join(',');
}

// The cut of the demo's edit record 501.
QString demoCutFile()
{
    return TuvoBellModule::cutFilePath(base() + QStringLiteral("/media/sound-1.mp3"), QStringLiteral("5"), 10,
                                       501);
}
} // namespace

void addBellRows(HostileTable* table)
{
    // The page asks for a box of a too long ringtone sixty times a second for ten seconds.
    table->insert(
        QStringLiteral("boxes"),
        HostileRow{{},
                   QString(),
                   logIn,
                   [](WidgetManager* hub) {
                       watchBells(hub);
                       browsertest::evalJs(
                           SimpleHandler::instance()->mainBrowser(),
                           QStringLiteral(
                               "var saves = 0; var saving = setInterval(function () {"
                               "  window.cefQuery({request: '{\"name\":\"bell.make.save\",\"param\":"
                               "    {\"id\":1,\"stime\":0,\"etime\":45,\"source\":\"/a.mp3\"}}',"
                               "    onFailure: function () {}});"
                               "  if (++saves === 600) clearInterval(saving);"
                               "}, 16); true"));
                   },
                   12000,
                   [](WidgetManager* hub) {
                       return worst().boxes == 1 && boxSaid(QStringLiteral("铃声时长请控制40秒以内")) &&
                              normalRoadWorks(hub);
                   },
                   [](WidgetManager*) { return worstText(); }});
    // The upload of a cut is answered with a body that never ends.
    table->insert(QStringLiteral("upload-answer"),
                  HostileRow{{QStringLiteral("/upload")},
                             QStringLiteral("huge-upload-answer"),
                             logIn,
                             [](WidgetManager* hub) {
                                 watchBells(hub);
                                 emit hub->webMessageParser()->signal_BellDownloadLogDo(501);
                             },
                             15000,
                             [](WidgetManager* hub) {
                                 return boxSaid(QStringLiteral("下载失败，请重新点击下载！")) &&
                                        normalRoadWorks(hub);
                             },
                             [](WidgetManager*) { return worstText(); }});
    // A hundred records to make ringtones from at once, their source trickling.
    table->insert(QStringLiteral("cuts"),
                  HostileRow{{QStringLiteral("/media/sound-1.mp3")},
                             QStringLiteral("trickle"),
                             logIn,
                             [](WidgetManager* hub) {
                                 watchBells(hub);
                                 for (int i = 0; i < DemoBells::kBatchRecords; ++i) {
                                     emit hub->webMessageParser()->signal_BellDownloadLogDo(
                                         DemoBells::kBatchFirst + i);
                                 }
                             },
                             10000,
                             [](WidgetManager* hub) {
                                 const Worst& seen = worst();
                                 return seen.cuts == TuvoFfmpeg::kMaxRunningCuts &&
                                        seen.ffmpegs <= TuvoFfmpeg::kMaxRunningCuts &&
                                        seen.bellFolderKiB < 2 * 32 * 1024 && normalRoadWorks(hub);
                             },
                             [](WidgetManager*) { return worstText(); }});
    // The record's source is a music video: the ringtone keeps its sound only.
    table->insert(
        QStringLiteral("video"),
        HostileRow{{QStringLiteral("/media/sound-1.mp3")},
                   QStringLiteral("video-source"),
                   logIn,
                   [](WidgetManager* hub) {
                       watchBells(hub);
                       emit hub->webMessageParser()->signal_BellDownloadLogDo(501);
                   },
                   20000,
                   [](WidgetManager* hub) {
                       const QFileInfo cut(demoCutFile());
                       return streamsOf(cut.filePath()) == QLatin1String("audio") &&
                              cut.size() < 1024 * 1024 &&
                              QDir(bellFolderPath()).entryList({QStringLiteral("*.source*")}).isEmpty() &&
                              normalRoadWorks(hub);
                   },
                   [](WidgetManager*) {
                       return QStringLiteral("cut %1 (%2 KiB); ")
                                  .arg(streamsOf(demoCutFile()))
                                  .arg(QFileInfo(demoCutFile()).size() / 1024) +
                              worstText();
                   }});
}
} // namespace probe
