// Every writer whose file is reported as saved, run as a child of this test under strace: the file
// is flushed after its last write and before the call that gives it its name, its folder after that
// call, and the save is reported only then. A flush that fails (strace injects EIO into it) fails
// the save, and a file that could not be flushed gets no name (the settings excepted: QSettings'
// own commit goes on past a failed flush, and nothing waits for their save to be told).
#include "ChildProcess.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "StraceLog.h"
#include "TestMain.h"
#include "TuvoInfo.h"
#include "WithoutProc.h"
#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "core/PendingFile.h"
#include "core/Settings.h"
#include "core/SettingsStore.h"
#include "media/TuvoCurrPlayListManager.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {
// A child's whole run under strace, on a busy machine too.
const int kChildMs = 180000;
// What a child writes to its standard output, one line a saved file, once they are all saved.
const QByteArray kSaved = "saved ";
const QByteArray kFailed = "failed\n";
enum ChildExit
{
    kSavedExit = 0,
    kFailedExit = 1,
    kSetUpExit = 2,
};

// One writer of the client: true with the paths it reported as saved, false when it reported a
// failure.
using Writer = std::function<bool(const QString& folder, QStringList* saved)>;

[[noreturn]] void setUpFailed(const char* what)
{
    std::fprintf(stderr, "set-up failed: %s\n", what);
    std::exit(kSetUpExit);
}

// Larger than one write of each writer, so that the file takes several.
QByteArray content()
{
    QByteArray bytes(300 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char('a' + i % 23);
    }
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        setUpFailed("a file the writer finds");
    }
}

bool pendingFile(PendingFile::Naming naming, PendingFile::Commit how, const QString& folder,
                 QStringList* saved)
{
    const QString target = folder + QStringLiteral("/saved.bin");
    // Replace replaces it; a free name is found beside it.
    if (how != PendingFile::Commit::KeepOther) {
        writeFile(target, "previous");
    }
    PendingFile file(target, naming);
    const QByteArray bytes = content();
    if (!file.open() || file.file().write(bytes) != bytes.size()) {
        setUpFailed("PendingFile");
    }
    if (!file.commit(how, 0644)) {
        return false;
    }
    *saved << file.committedPath();
    return true;
}

// Through the library's exported class; without a password, the user's key pair is made first
// (below XDG_DATA_HOME, which the test gives each child).
bool cipher(bool password, const QString& folder, QStringList* saved)
{
    const QString source = folder + QStringLiteral("/sound.mp3");
    const QString target = folder + QStringLiteral("/sound.dat");
    writeFile(source, content());
    writeFile(target, "previous");
    QByteArray sourceName = QFile::encodeName(source);
    QByteArray targetName = QFile::encodeName(target);
    QByteArray secret = password ? QByteArray("secret") : QByteArray();
    TuvoInfo info;
    if (!info.entryMusic(sourceName.data(), targetName.data(), secret.data())) {
        return false;
    }
    if (!password) {
        *saved << qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tuvoInfo/keys/exchange-key.pem");
    }
    *saved << target;
    return true;
}

bool playList(bool replaces, QStringList* saved)
{
    const QString path = catchFilePath();
    QHash<QString, PlayListItem> items;
    QStringList order;
    for (int i = 1; i <= 2000; ++i) {
        const QString id = QString::number(i);
        items.insert(id, PlayListItem{id, QStringLiteral("sound %1").arg(i), i % 2, QStringLiteral("03:20")});
        order << id;
    }
    if (replaces) {
        writeFile(path, TuvoCurrPlayListManager::cacheBytes(order.mid(0, 1), items));
    }
    const LogCapture log;
    {
        TuvoCurrPlayListManager list;
        QVector<PlayListItem> added;
        for (const QString& id : order.mid(1)) {
            added << items.value(id);
        }
        // One change: saved at once.
        if (list.appendItems(added) != added.size()) {
            setUpFailed("the play list");
        }
    }
    if (LogCapture::count(QStringLiteral("catch.dat could not be saved")) > 0) {
        return false;
    }
    *saved << path;
    return true;
}

// The settings, as the client writes them: its store, flushed (as at quit, or half a second after
// a change).
bool settings(bool replaces, QStringList* saved)
{
    if (replaces) {
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("before"));
        flushSettings();
    }
    writeSetting(QStringLiteral("playerInfo"),
                 QStringLiteral("{\"playType\":1,\"soundId\":\"2\",\"volume\":40}"));
    flushSettings();
    *saved << SettingsStore::instance()->fileName();
    return true;
}

enum class Download
{
    Direct,    // to its path, replacing the file there
    UsersFile, // a file in the user's folder: a free name beside the one there
    Cache,     // into a cache folder, named after its address
};

bool download(Download kind, const QString& folder, QStringList* saved)
{
    LocalService service;
    if (!service.start()) {
        setUpFailed("the local service");
    }
    service.serveFile(QStringLiteral("/sound.m4r"), content(), "audio/mp4");
    const bool cache = kind == Download::Cache;
    const QString path = folder + (cache ? QStringLiteral("/cache") : QStringLiteral("/sound.m4r"));
    if (cache) {
        QDir().mkpath(path);
    } else {
        writeFile(path, "previous");
    }
    QObject receiver;
    NetWorkDownloadReplyHolder* holder = LazySingleton<HttpMgr>::instance()->download(
        &receiver, service.baseUrl() + QStringLiteral("/sound.m4r"), path, cache,
        DownloadLimits::kRingtoneBytes);
    if (kind == Download::UsersFile) {
        holder->saveAsUsersFile();
    }
    QString placed;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, &loop,
                     [&placed](const QString& filePath) { placed = filePath; });
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, &loop, [&loop, &ended] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(kChildMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!ended) {
        setUpFailed("the download never ended");
    }
    if (placed.isEmpty()) {
        return false;
    }
    *saved << placed;
    return true;
}

const QHash<QString, Writer>& writers()
{
    using Naming = PendingFile::Naming;
    using Commit = PendingFile::Commit;
    const auto pending = [](Naming naming, Commit how) {
        return [naming, how](const QString& folder, QStringList* saved) {
            return pendingFile(naming, how, folder, saved);
        };
    };
    const auto downloadOf = [](Download kind) {
        return [kind](const QString& folder, QStringList* saved) { return download(kind, folder, saved); };
    };
    static const QHash<QString, Writer> all{
        {QStringLiteral("pending-replace"), pending(Naming::Temporary, Commit::Replace)},
        {QStringLiteral("pending-replace-at-commit"), pending(Naming::AtCommit, Commit::Replace)},
        {QStringLiteral("pending-keep-other"), pending(Naming::Temporary, Commit::KeepOther)},
        {QStringLiteral("pending-keep-other-at-commit"), pending(Naming::AtCommit, Commit::KeepOther)},
        {QStringLiteral("pending-free-name"), pending(Naming::Temporary, Commit::FreeName)},
        {QStringLiteral("cipher-password"),
         [](const QString& folder, QStringList* saved) { return cipher(true, folder, saved); }},
        {QStringLiteral("cipher-key-pair"),
         [](const QString& folder, QStringList* saved) { return cipher(false, folder, saved); }},
        {QStringLiteral("catch-first"),
         [](const QString&, QStringList* saved) { return playList(false, saved); }},
        {QStringLiteral("catch-replace"),
         [](const QString&, QStringList* saved) { return playList(true, saved); }},
        {QStringLiteral("settings-first"),
         [](const QString&, QStringList* saved) { return settings(false, saved); }},
        {QStringLiteral("settings-replace"),
         [](const QString&, QStringList* saved) { return settings(true, saved); }},
        {QStringLiteral("download"), downloadOf(Download::Direct)},
        {QStringLiteral("download-users-file"), downloadOf(Download::UsersFile)},
        {QStringLiteral("download-cache"), downloadOf(Download::Cache)},
    };
    return all;
}

// --child WRITER FOLDER [without-proc]
int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const Writer writer = writers().value(arguments.value(2));
    if (!writer) {
        setUpFailed("no such writer");
    }
    std::optional<ProcCover> cover;
    if (arguments.value(4) == QLatin1String("without-proc")) {
        cover.emplace();
        if (!cover->isActive() || QFile::exists(QStringLiteral("/proc/self/fd"))) {
            setUpFailed("/proc could not be covered");
        }
    }
    QStringList saved;
    if (!writer(arguments.value(3), &saved)) {
        std::fputs(kFailed.constData(), stdout);
        std::fflush(stdout);
        return kFailedExit;
    }
    // One write once everything is saved: the trace shows where the report came.
    QByteArray report;
    for (const QString& path : saved) {
        report += kSaved + QFile::encodeName(path) + '\n';
    }
    std::fputs(report.constData(), stdout);
    std::fflush(stdout);
    return kSavedExit;
}

struct Run
{
    ChildResult child;
    StraceLog trace;
    bool traced = false;
    QStringList saved;

    QString output() const { return QString::fromLocal8Bit(child.standardOutput + child.standardError); }
};

// Runs the writer in folder under strace (with extra options: an injection), its trace beside folder.
Run runWriter(const QString& writer, bool withoutProc, const QString& folder, const QStringList& extra)
{
    Run run;
    if (!QDir().mkpath(folder)) {
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    // LeakSanitizer cannot stop the threads of a process that strace holds.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    const QStringList childArguments{QStringLiteral("--child"), writer, folder};
    const QStringList command =
        withoutProc ? selfWithoutProcCommand(childArguments + QStringList{QStringLiteral("without-proc")},
                                             &environment)
                    : QStringList{selfPath()} + childArguments;
    const QString traceFile = folder + QStringLiteral(".trace");
    run.child = runChild(QStringLiteral("strace"), StraceLog::arguments(traceFile, extra) + command, kChildMs,
                         environment);
    run.traced = run.trace.read(traceFile, QDir::currentPath());
    for (const QByteArray& line : run.child.standardOutput.split('\n')) {
        if (line.startsWith(kSaved)) {
            run.saved << QFile::decodeName(line.mid(kSaved.size()));
        }
    }
    return run;
}

struct WriterRow
{
    const char* name;
    const char* writer;
    bool withoutProc;
    int files;
    // Whether a failed flush can be told: QSettings' own commit does not fail on it.
    bool failureTold = true;
};

const WriterRow kWriters[] = {
    {"PendingFile Replace", "pending-replace", false, 1},
    {"PendingFile Replace, named at the commit", "pending-replace-at-commit", false, 1},
    {"PendingFile KeepOther", "pending-keep-other", false, 1},
    {"PendingFile KeepOther, named at the commit", "pending-keep-other-at-commit", false, 1},
    {"PendingFile FreeName", "pending-free-name", false, 1},
    {"PendingFile Replace, named fallback", "pending-replace", true, 1},
    {"PendingFile KeepOther, named fallback", "pending-keep-other", true, 1},
    {"PendingFile FreeName, named fallback", "pending-free-name", true, 1},
    {"tuvoInfo cipher with a password", "cipher-password", false, 1},
    {"tuvoInfo cipher with the user's key pair", "cipher-key-pair", false, 2},
    {"catch.dat, first save", "catch-first", false, 1},
    {"catch.dat, replaced", "catch-replace", false, 1},
    {"settings, first write", "settings-first", false, 1, false},
    {"settings, replaced", "settings-replace", false, 1, false},
    {"download", "download", false, 1},
    {"download, the user's file", "download-users-file", false, 1},
    {"download, cached", "download-cache", false, 1},
    {"download, named fallback", "download", true, 1},
};
} // namespace

class TestSavedOnDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedFileIsOnTheDisk_data();
    void savedFileIsOnTheDisk();
    void failedFlushFailsTheSave_data();
    void failedFlushFailsTheSave();

private:
    bool _withoutProc = false;
};

void TestSavedOnDisk::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty(),
             "strace is missing (scripts/install-deps installs it)");
    _withoutProc = canRunWithoutProc();
}

void TestSavedOnDisk::savedFileIsOnTheDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("withoutProc");
    QTest::addColumn<int>("files");
    for (const WriterRow& row : kWriters) {
        QTest::newRow(row.name) << QString::fromLatin1(row.writer) << row.withoutProc << row.files;
    }
}

void TestSavedOnDisk::savedFileIsOnTheDisk()
{
    QFETCH(QString, writer);
    QFETCH(bool, withoutProc);
    QFETCH(int, files);
    if (withoutProc && !_withoutProc) {
        QSKIP("no mount namespace can be made here");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = runWriter(writer, withoutProc, dir.filePath(QStringLiteral("files")), {});
    QVERIFY2(run.child.exitedNormally() && run.child.exitCode == kSavedExit, qPrintable(run.output()));
    QVERIFY(run.traced);
    QCOMPARE(run.saved.size(), files);
    for (const QString& path : run.saved) {
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        const QString error = run.trace.saveOrderError(path, kSaved);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestSavedOnDisk::failedFlushFailsTheSave_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("withoutProc");
    QTest::addColumn<int>("file");
    QTest::addColumn<bool>("folder");
    for (const WriterRow& row : kWriters) {
        if (!row.failureTold) {
            continue;
        }
        for (int file = 0; file < row.files; ++file) {
            for (const bool folder : {false, true}) {
                const QString name = QStringLiteral("%1, file %2: %3 not flushed")
                                         .arg(QLatin1String(row.name))
                                         .arg(file + 1)
                                         .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"));
                QTest::newRow(qPrintable(name))
                    << QString::fromLatin1(row.writer) << row.withoutProc << file << folder;
            }
        }
    }
}

void TestSavedOnDisk::failedFlushFailsTheSave()
{
    QFETCH(QString, writer);
    QFETCH(bool, withoutProc);
    QFETCH(int, file);
    QFETCH(bool, folder);
    if (withoutProc && !_withoutProc) {
        QSKIP("no mount namespace can be made here");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Which call flushes it, counted as strace counts for its injection: the same run fails it.
    const Run clean = runWriter(writer, withoutProc, dir.filePath(QStringLiteral("clean")), {});
    QVERIFY2(clean.child.exitedNormally() && clean.child.exitCode == kSavedExit, qPrintable(clean.output()));
    QVERIFY(clean.traced && file < clean.saved.size());
    StraceLog::Flush flush;
    QVERIFY(folder ? clean.trace.folderFlush(clean.saved.at(file), &flush)
                   : clean.trace.fileFlush(clean.saved.at(file), &flush));
    const QString injection =
        QStringLiteral("inject=%1:error=EIO:when=%2").arg(QString::fromLatin1(flush.call)).arg(flush.number);
    const Run failed = runWriter(writer, withoutProc, dir.filePath(QStringLiteral("failed")),
                                 {QStringLiteral("-e"), injection});
    QVERIFY2(failed.child.exitedNormally() && failed.child.exitCode == kFailedExit,
             qPrintable(failed.output()));
    QVERIFY(failed.child.standardOutput == kFailed);
    QVERIFY(failed.traced);
    QVERIFY2(failed.trace.injected(), "strace failed no flush");
    if (!folder) {
        QVERIFY2(!failed.trace.namedAfterInjection(), "a file that was not flushed got a name");
    }
}

TUVO_TEST_MAIN_WITH_CHILD(TestSavedOnDisk, QCoreApplication, childMain)
#include "tst_SavedOnDisk.moc"
