#include "KillFiles.h"

#include "LoopbackHttpServer.h"
#include "bell/TuvoBellModule.h"
#include "bell/TuvoFfmpeg.h"
#include "core/AppPaths.h"
#include "core/JsonEntity.h"
#include "core/Settings.h"
#include "media/PlayerInfo.h"
#include "media/TuvoCurrPlayListManager.h"
#include "net/HttpMgr.h"
#include "net/LoginInfo.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/system/DataProtector.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QVector>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {
const int kListSize = 300;
// Generations a download writer keeps in its folder, and the check expects.
const int kKeptDownloads = 40;
const char kMarkerKey[] = "reliability/marker";
const char kPlayerInfoKey[] = "playerInfo";

void say(const QString& line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

// Check results, printed when it goes out of scope.
class Report
{
public:
    ~Report()
    {
        say(QStringLiteral("checked %1").arg(_files));
        say(QStringLiteral("stale %1").arg(_stale));
        for (const QString& problem : _problems) {
            say(QStringLiteral("bad: ") + problem);
        }
    }
    void checked(int files = 1) { _files += files; }
    void stale(int files) { _stale += files; }
    void bad(const QString& problem) { _problems.append(problem); }
    int exitCode() const { return _problems.isEmpty() ? 0 : 1; }

private:
    int _files = 0;
    int _stale = 0;
    QStringList _problems;
};

// A file of a generation: a head naming it and its length, bytes that depend on both, a tail.
QByteArray payload(int generation, int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        body[i] = char((generation * 31 + i * 7) & 0xff);
    }
    return "tuvo-kill " + QByteArray::number(generation) + ' ' + QByteArray::number(size) + '\n' + body +
           "\nend " + QByteArray::number(generation) + '\n';
}

// The generation of a whole payload; -1 for anything else.
int payloadGeneration(const QByteArray& bytes)
{
    const QList<QByteArray> head = bytes.left(bytes.indexOf('\n')).split(' ');
    bool generationRead = false;
    bool sizeRead = false;
    const int generation = head.value(1).toInt(&generationRead);
    const int size = head.value(2).toInt(&sizeRead);
    if (head.size() != 3 || head.at(0) != "tuvo-kill" || !generationRead || !sizeRead || size < 0 ||
        size > (64 << 20) || bytes != payload(generation, size)) {
        return -1;
    }
    return generation;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isCurrent(int generation, int committed)
{
    return generation == committed || generation == committed + 1;
}

QString generationProblem(const QString& what, int generation, int committed)
{
    return QStringLiteral("%1 holds generation %2, the last committed was %3")
        .arg(what)
        .arg(generation)
        .arg(committed);
}

int staleDownloadFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tuvo{*}")}, QDir::Files | QDir::Hidden).size();
}

// Runs until done is called, or for timeoutMs.
bool waitFor(const std::function<void(const std::function<void(bool)>&)>& start, int timeoutMs)
{
    QEventLoop loop;
    bool result = false;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start([&](bool ok) {
        result = ok;
        loop.quit();
    });
    loop.exec();
    return result;
}

// One download through the client's holder: a folder (named after the address) or a file path.
bool download(const QUrl& url, const QString& path, bool intoFolder)
{
    QObject owner;
    return waitFor(
        [&](const std::function<void(bool)>& done) {
            NetWorkDownloadReplyHolder* holder = intoFolder ? downloadInstaller(&owner, url.toString())
                                                            : downloadInstaller(&owner, url.toString(), path);
            QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, &owner,
                             [done] { done(true); });
            QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, &owner,
                             [done] { done(false); });
        },
        60000);
}

// Takes the cut worker's result, which it reaches through slot names.
class CutReceiver : public QObject
{
    Q_OBJECT
signals:
    void done(bool ok);
public slots:
    void slot_bellCutFinish(QString) { emit done(true); }
    void slot_bellCutFailed() { emit done(false); }
};

bool cut(const QUrl& source, double seconds, const QString& output)
{
    CutReceiver receiver;
    return waitFor(
        [&](const std::function<void(bool)>& done) {
            QObject::connect(&receiver, &CutReceiver::done, &receiver, done);
            TuvoFfmpeg::startCut(&receiver, source.toString(), QStringLiteral("0"), QString::number(seconds),
                                 output);
        },
        120000);
}

// Steps of 0.3 s, well under the served sound, so that a cut tells three generations apart.
double cutSeconds(int generation)
{
    return 0.3 * (1 + generation % 4);
}

// Seconds of audio ffprobe reads in a file; negative when it cannot read it.
double audioSeconds(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// A sound served to the cut: made once per folder by ffmpeg.
QByteArray sourceSound()
{
    const QString path = joinPath(appDataPath(), QStringLiteral("kill-source.wav"));
    if (!QFile::exists(path)) {
        QDir().mkpath(appDataPath());
        const QString partial = path + QStringLiteral(".part.wav");
        QProcess ffmpeg;
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=8"), QStringLiteral("-ac"),
                      QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("22050"), partial});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !QFile::rename(partial, path)) {
            return QByteArray();
        }
    }
    return readAll(path);
}

// Writers: one generation each call.

void writeLoop(const std::function<bool(int)>& writeOne, int from)
{
    say(QStringLiteral("writing"));
    for (int generation = from;; ++generation) {
        say(QStringLiteral("begin %1").arg(generation));
        const bool ok = writeOne(generation);
        say(QString::fromLatin1(ok ? "committed %1" : "failed %1").arg(generation));
    }
}

QString soundName(int generation)
{
    return QStringLiteral("sound of generation %1").arg(generation);
}

int writeCatch(int from)
{
    TuvoCurrPlayListManager list;
    // One change, saved before the first kill can come.
    QVector<PlayListItem> items;
    for (int i = 1; i <= kListSize; ++i) {
        items.append(PlayListItem{QString::number(i), soundName(0), 0, QStringLiteral("03:00")});
    }
    list.appendItems(items);
    writeLoop(
        [&list](int generation) {
            PlayListItem item = list.getItem(QString::number(generation % kListSize + 1));
            item.name = soundName(generation);
            list.updateItem(item);
            return true;
        },
        from);
    return 0;
}

int writeSettings(int from)
{
    if (!readSetting(QLatin1String(kMarkerKey)).isValid()) {
        writeSetting(QLatin1String(kMarkerKey), QStringLiteral("kept"));
        flushSettings();
    }
    writeLoop(
        [](int generation) {
            LoginInfo info;
            info.username = QStringLiteral("user-%1").arg(generation);
            info.password = QStringLiteral("pw-%1").arg(generation);
            info.shouldRememberPassword = 1;
            const bool saved = LoginInfo::writeSaved(info);
            PlayerInfo player;
            player.soundId = QString::number(generation);
            player.volume = generation % 101;
            player.playType = generation % 3;
            writeSetting(QLatin1String(kPlayerInfoKey), toJsonText(player));
            // Committed once on disk: the client writes its store so, shortly after a change.
            flushSettings();
            return saved;
        },
        from);
    return 0;
}

// A first start, again and again: the key file is made anew by its first use.
int writeKey(int from)
{
    writeLoop(
        [](int generation) {
            QFile::remove(DataProtector::defaultKeyFilePath());
            const QByteArray secret = "key-" + QByteArray::number(generation);
            QString stored;
            QByteArray clear;
            return DataProtector().protect(secret, &stored) && DataProtector().unprotect(stored, &clear) &&
                   clear == secret;
        },
        from);
    return 0;
}

QString ringtoneFolder()
{
    const QString folder = joinPath(appDataPath(), QStringLiteral("ringtones"));
    QDir().mkpath(folder);
    return folder;
}

QString ringtonePath()
{
    return joinPath(ringtoneFolder(), TuvoBellModule::bellFileName(QStringLiteral("晨光")));
}

int ringtoneSize(int generation)
{
    return (256 << 10) + (generation % 8) * (128 << 10);
}

int writeRingtone(int from)
{
    LoopbackHttpServer server;
    if (!server.listen()) {
        return 1;
    }
    writeLoop(
        [&server](int generation) {
            const QByteArray path = "/bell/" + QByteArray::number(generation);
            server.setPage(path, payload(generation, ringtoneSize(generation)), 200, "audio/mp4");
            const bool ok = download(server.url(QString::fromLatin1(path)), ringtonePath(), false);
            server.setPage(path, QByteArray(), 404);
            return ok;
        },
        from);
    return 0;
}

int downloadSize(int generation)
{
    return (16 << 10) + (generation % 5) * (16 << 10);
}

// The generations of the whole files in the download folder; the others are listed as broken.
QMap<int, QString> downloadedGenerations(QStringList* broken)
{
    QMap<int, QString> generations;
    const QDir folder(installerFolderPath());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(QLatin1String(".tuvo{"))) {
            continue;
        }
        const int generation = payloadGeneration(readAll(folder.filePath(name)));
        if (generation < 0) {
            broken->append(name);
        } else {
            generations.insert(generation, folder.filePath(name));
        }
    }
    return generations;
}

int writeDownload(int from)
{
    LoopbackHttpServer server;
    if (!server.listen()) {
        return 1;
    }
    QStringList broken;
    const QMap<int, QString> present = downloadedGenerations(&broken);
    for (auto it = present.begin(); it != present.end(); ++it) {
        if (it.key() < from - kKeptDownloads) {
            QFile::remove(it.value());
        }
    }
    writeLoop(
        [&server](int generation) {
            const QByteArray path = "/file/" + QByteArray::number(generation) + ".bin";
            server.setPage(path, payload(generation, downloadSize(generation)), 200,
                           "application/octet-stream");
            const bool ok = download(server.url(QString::fromLatin1(path)), QString(), true);
            server.setPage(path, QByteArray(), 404);
            return ok;
        },
        from);
    return 0;
}

QString cutPath()
{
    return bellFilePath(QStringLiteral("kill-cut"));
}

int writeCut(int from)
{
    LoopbackHttpServer server;
    const QByteArray sound = sourceSound();
    if (sound.isEmpty() || !server.listen()) {
        return 1;
    }
    server.setPage("/sound.wav", sound, 200, "audio/wav");
    writeLoop(
        [&server](int generation) {
            return cut(server.url(QStringLiteral("/sound.wav")), cutSeconds(generation), cutPath());
        },
        from);
    return 0;
}

// Checks: what the next start reads.

int checkCatch(int committed)
{
    Report report;
    report.checked();
    const QString path = catchFilePath();
    if (!QFile::exists(path)) {
        report.bad(QStringLiteral("catch.dat is gone"));
        return report.exitCode();
    }
    QJsonParseError error;
    QJsonDocument::fromJson(readAll(path), &error);
    if (error.error != QJsonParseError::NoError) {
        report.bad(QStringLiteral("catch.dat is torn: %1 at %2").arg(error.errorString()).arg(error.offset));
    }
    const TuvoCurrPlayListManager list;
    if (list.count() != kListSize) {
        report.bad(
            QStringLiteral("the play list read back has %1 sounds, not %2").arg(list.count()).arg(kListSize));
        return report.exitCode();
    }
    static const QRegularExpression name(QStringLiteral("^sound of generation (\\d+)$"));
    int newest = -1;
    for (const QString& id : list.getIdList()) {
        const QRegularExpressionMatch match = name.match(list.getItem(id).name);
        if (!match.hasMatch()) {
            report.bad(QStringLiteral("sound %1 has the name %2").arg(id, list.getItem(id).name));
            continue;
        }
        newest = qMax(newest, match.captured(1).toInt());
    }
    if (!isCurrent(newest, committed)) {
        report.bad(generationProblem(QStringLiteral("the play list"), newest, committed));
    }
    return report.exitCode();
}

int checkSettings(int committed)
{
    Report report;
    report.checked();
    if (readSetting(QLatin1String(kMarkerKey)).toString() != QLatin1String("kept")) {
        report.bad(QStringLiteral("the settings lost a value written before the kills"));
    }
    const LoginInfo saved = LoginInfo::readSaved();
    static const QRegularExpression user(QStringLiteral("^user-(\\d+)$"));
    const QRegularExpressionMatch match = user.match(saved.username);
    const int login = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (!isCurrent(login, committed)) {
        report.bad(generationProblem(QStringLiteral("\"login/info\""), login, committed));
    } else if (login > 0 && saved.password != QStringLiteral("pw-%1").arg(login)) {
        report.bad(QStringLiteral("\"login/info\" of generation %1 gives back the password \"%2\"")
                       .arg(login)
                       .arg(saved.password));
    }
    const PlayerInfo player =
        PlayerInfo::fromSettingText(readSetting(QLatin1String(kPlayerInfoKey)).toString());
    const int played = player.soundId.toInt();
    if (!isCurrent(played, committed) || played > qMax(login, 0)) {
        report.bad(generationProblem(QStringLiteral("\"playerInfo\""), played, committed));
    } else if (played > 0 && (player.volume != played % 101 || player.playType != played % 3)) {
        report.bad(QStringLiteral("\"playerInfo\" of generation %1 is mixed").arg(played));
    }
    return report.exitCode();
}

int checkKey(int committed)
{
    Q_UNUSED(committed)
    Report report;
    report.checked();
    const QString path = DataProtector::defaultKeyFilePath();
    const QFileInfo key(path);
    // A copy of the key under another name would never be cleared.
    const int copies =
        QDir(key.absolutePath()).entryList(QDir::Files | QDir::Hidden).size() - (key.exists() ? 1 : 0);
    report.stale(copies);
    if (copies > 0) {
        report.bad(QStringLiteral("%1 copies of the key beside the key file").arg(copies));
    }
    if (key.exists() && key.size() != 32) {
        report.bad(QStringLiteral("the key file is torn: %1 bytes").arg(key.size()));
    }
    const QByteArray secret = "after the kill";
    QString stored;
    QByteArray clear;
    if (!DataProtector().protect(secret, &stored) || !DataProtector().unprotect(stored, &clear) ||
        clear != secret) {
        report.bad(QStringLiteral("the next start cannot protect a password"));
    }
    return report.exitCode();
}

// The next start's first download into the folder: it succeeds and clears what the killed one left.
void checkNextDownload(LoopbackHttpServer* server, const QString& folder, const QString& path,
                       bool intoFolder, Report* report)
{
    server->setPage("/next.bin", payload(0, 1024), 200, "application/octet-stream");
    if (!download(server->url(QStringLiteral("/next.bin")), path, intoFolder)) {
        report->bad(QStringLiteral("the next start's download failed"));
    }
    if (staleDownloadFiles(folder) != 0) {
        report->bad(QStringLiteral("the next start's download left %1 temporary files")
                        .arg(staleDownloadFiles(folder)));
    }
}

int checkRingtone(int committed)
{
    Report report;
    LoopbackHttpServer server;
    if (!server.listen()) {
        report.bad(QStringLiteral("no loopback server"));
        return report.exitCode();
    }
    report.checked();
    report.stale(staleDownloadFiles(ringtoneFolder()));
    if (!QFile::exists(ringtonePath())) {
        if (committed > 0) {
            report.bad(QStringLiteral("the saved ringtone is gone"));
        }
    } else {
        const int generation = payloadGeneration(readAll(ringtonePath()));
        if (generation < 0) {
            report.bad(
                QStringLiteral("the saved ringtone is torn: %1 bytes").arg(QFileInfo(ringtonePath()).size()));
        } else if (!isCurrent(generation, committed)) {
            report.bad(generationProblem(QStringLiteral("the saved ringtone"), generation, committed));
        }
    }
    checkNextDownload(&server, ringtoneFolder(), joinPath(ringtoneFolder(), QStringLiteral("next.m4r")),
                      false, &report);
    return report.exitCode();
}

int checkDownload(int committed)
{
    Report report;
    LoopbackHttpServer server;
    if (!server.listen()) {
        report.bad(QStringLiteral("no loopback server"));
        return report.exitCode();
    }
    const QString folder = installerFolderPath();
    report.stale(staleDownloadFiles(folder));
    QStringList broken;
    const QMap<int, QString> present = downloadedGenerations(&broken);
    report.checked(present.size() + broken.size());
    for (const QString& name : broken) {
        report.bad(QStringLiteral("the download %1 is torn").arg(name));
    }
    for (int generation = qMax(1, committed - kKeptDownloads + 1); generation <= committed; ++generation) {
        if (!present.contains(generation)) {
            report.bad(QStringLiteral("the download of generation %1 is gone").arg(generation));
        }
    }
    if (!present.isEmpty() && present.lastKey() > committed + 1) {
        report.bad(generationProblem(QStringLiteral("the download folder"), present.lastKey(), committed));
    }
    checkNextDownload(&server, folder, QString(), true, &report);
    return report.exitCode();
}

int checkCut(int committed)
{
    Report report;
    LoopbackHttpServer server;
    const QByteArray sound = sourceSound();
    if (sound.isEmpty() || !server.listen()) {
        report.bad(QStringLiteral("no sound to cut or no loopback server"));
        return report.exitCode();
    }
    report.checked();
    const QFileInfo output(cutPath());
    report.stale(QDir(output.absolutePath()).entryList(QDir::Files).size() - (output.exists() ? 1 : 0));
    if (!output.exists()) {
        if (committed > 0) {
            report.bad(QStringLiteral("the cut file is gone"));
        }
    } else {
        const double seconds = audioSeconds(output.filePath());
        const bool whole =
            qAbs(seconds - cutSeconds(committed)) < 0.1 || qAbs(seconds - cutSeconds(committed + 1)) < 0.1;
        if (seconds < 0) {
            report.bad(
                QStringLiteral("the cut file is torn: ffprobe cannot read its %1 bytes").arg(output.size()));
        } else if (!whole) {
            report.bad(QStringLiteral("the cut file holds %1 s, neither the last committed cut nor the next")
                           .arg(seconds));
        }
    }
    server.setPage("/sound.wav", sound, 200, "audio/wav");
    if (!cut(server.url(QStringLiteral("/sound.wav")), 1, bellFilePath(QStringLiteral("kill-next")))) {
        report.bad(QStringLiteral("the next start's cut failed"));
    }
    QFile::remove(bellFilePath(QStringLiteral("kill-next")));
    return report.exitCode();
}
} // namespace

QList<KillFiles::File> KillFiles::all()
{
    return {File::Catch, File::Settings, File::Key, File::Ringtone, File::Download, File::Cut};
}

QString KillFiles::name(File file)
{
    switch (file) {
    case File::Catch:
        return QStringLiteral("catch.dat");
    case File::Settings:
        return QStringLiteral("settings");
    case File::Key:
        return QStringLiteral("key");
    case File::Ringtone:
        return QStringLiteral("ringtone");
    case File::Download:
        return QStringLiteral("download");
    case File::Cut:
        return QStringLiteral("cut");
    }
    return QString();
}

bool KillFiles::fromName(const QString& name, File* file)
{
    for (const File candidate : all()) {
        if (KillFiles::name(candidate) == name) {
            *file = candidate;
            return true;
        }
    }
    return false;
}

int KillFiles::write(File file, int from)
{
    // Its own process group, so that a kill also ends the helpers it starts (ffmpeg, ffprobe).
    ::setpgid(0, 0);
    switch (file) {
    case File::Catch:
        return writeCatch(from);
    case File::Settings:
        return writeSettings(from);
    case File::Key:
        return writeKey(from);
    case File::Ringtone:
        return writeRingtone(from);
    case File::Download:
        return writeDownload(from);
    case File::Cut:
        return writeCut(from);
    }
    return 1;
}

int KillFiles::check(File file, int committed)
{
    switch (file) {
    case File::Catch:
        return checkCatch(committed);
    case File::Settings:
        return checkSettings(committed);
    case File::Key:
        return checkKey(committed);
    case File::Ringtone:
        return checkRingtone(committed);
    case File::Download:
        return checkDownload(committed);
    case File::Cut:
        return checkCut(committed);
    }
    return 1;
}

#include "KillFiles.moc"
