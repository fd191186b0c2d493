// The client's one way of writing a file beside its target: what each commit mode leaves, the
// modes it gives, what a killed writer leaves and which of it a sweep takes; all of it again in a
// child that has no /proc, where a nameless file cannot be named.
#include "TestMain.h"
#include "WithoutProc.h"
#include "core/PendingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Registers the two enums so they can be QTest data columns.
Q_DECLARE_METATYPE(PendingFile::Naming)
Q_DECLARE_METATYPE(PendingFile::Commit)

namespace {
// A non-ASCII target name, so every path here also goes through QFile::encodeName.
const QString kTarget = QStringLiteral("铃声.m4r");

// When /proc/self/fd exists, commits expects an AtCommit file to have no name in the folder while
// it is written.
bool hasProc()
{
    return QFile::exists(QStringLiteral("/proc/self/fd"));
}

// A file that cannot be opened reads as <missing>, which no expected content here equals, so a
// failed comparison shows the cause.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only if the open succeeds and every byte is written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// lstat reads a link itself rather than its target. The mask keeps the permission and special bits
// and drops the file type, so the result compares directly with 0600; a missing path gives -1.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray markOf(const QString& path)
{
    QByteArray value(512, '\0');
    const ssize_t got = ::lgetxattr(QFile::encodeName(path).constData(), PendingFile::kMark, value.data(),
                                    size_t(value.size()));
    return got < 0 ? QByteArray("<none>") : value.left(int(got));
}

// Counts entries whose name looks temporary, including hidden and system entries.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tuvo{*}")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Lists every entry, sorted so the result compares with a sorted expected list.
QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// What a writer killed before its commit leaves: its temporary file, marked, no longer locked.
QString killedWriterOf(const QString& target)
{
    // The child opens the file, writes and flushes 7 bytes, then leaves by _exit. _exit runs no
    // destructors, so the PendingFile neither discards nor commits, just as if the process had
    // been killed.
    const pid_t child = ::fork();
    if (child == 0) {
        PendingFile file(target);
        const bool opened = file.open() && file.file().write("partial") == 7 && file.file().flush();
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    // An empty path reports any failed child: one not reaped, one killed by a signal, or a nonzero
    // exit such as the 1 from a failed open or write.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QString();
    }
    // Only leftovers of this target's name count, and exactly one must remain, else the result is
    // empty.
    const QStringList left = QDir(QFileInfo(target).absolutePath())
                                 .entryList({QFileInfo(target).fileName() + QStringLiteral(".tuvo{*}")},
                                            QDir::Files | QDir::Hidden);
    return left.size() == 1 ? QFileInfo(target).absoluteDir().filePath(left.first()) : QString();
}
} // namespace

class TestPendingFile : public QObject
{
    Q_OBJECT
private slots:
    void commits_data();
    void commits();
    void discardedFileLeavesNothing_data();
    void discardedFileLeavesNothing();
    void numberedNames_data();
    void numberedNames();
    void targetThatCannotBeMade();
    void sweepTakesOnlyKilledWritersFiles();
    void sweepSkipsFoldersOthersMayWrite_data();
    void sweepSkipsFoldersOthersMayWrite();
    void sameWithoutProc();
};

// Each row gives the naming, the commit mode, the files already present, the mode asked for at
// commit and the name the result should get. Both namings run the same eight rows, sixteen in all.
void TestPendingFile::commits_data()
{
    QTest::addColumn<PendingFile::Naming>("naming");
    QTest::addColumn<PendingFile::Commit>("how");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("placed"); // "" when the commit fails
    using Commit = PendingFile::Commit;
    const QString first = QStringLiteral("铃声 (1).m4r");
    for (const auto naming : {PendingFile::Naming::Temporary, PendingFile::Naming::AtCommit}) {
        const char* way = naming == PendingFile::Naming::Temporary ? "named at once" : "named at commit";
        // Replace with no target just places the file, and with a target present it overwrites it.
        QTest::addRow("%s: replace, no target", way)
            << naming << Commit::Replace << QStringList() << 0600 << kTarget;
        QTest::addRow("%s: replace the target", way)
            << naming << Commit::Replace << QStringList{kTarget} << 0644 << kTarget;
        QTest::addRow("%s: keep other, no target", way)
            << naming << Commit::KeepOther << QStringList() << 0600 << kTarget;
        // KeepOther refuses a taken target, so the expected name is empty and the commit must
        // fail.
        QTest::addRow("%s: keep other, target taken", way)
            << naming << Commit::KeepOther << QStringList{kTarget} << 0600 << QString();
        QTest::addRow("%s: free name, no target", way)
            << naming << Commit::FreeName << QStringList() << 0644 << kTarget;
        // FreeName tries the target, then (1), then (2): with the target and (1) taken it lands on
        // (2), and with only (1) taken the target itself is free and chosen.
        QTest::addRow("%s: free name, target taken", way)
            << naming << Commit::FreeName << QStringList{kTarget} << 0644 << first;
        QTest::addRow("%s: free name, two taken", way)
            << naming << Commit::FreeName << QStringList{kTarget, first} << 0640
            << QStringLiteral("铃声 (2).m4r");
        QTest::addRow("%s: free name, only (1) taken", way)
            << naming << Commit::FreeName << QStringList{first} << 0644 << kTarget;
    }
}

void TestPendingFile::commits()
{
    QFETCH(PendingFile::Naming, naming);
    QFETCH(PendingFile::Commit, how);
    QFETCH(QStringList, existing);
    QFETCH(int, mode);
    QFETCH(QString, placed);
    QTemporaryDir folder;
    for (const QString& name : existing) {
        QVERIFY(writeFile(folder.filePath(name), "the user's " + name.toUtf8()));
    }

    PendingFile file(folder.filePath(kTarget), naming);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    // While it is written: private, and marked wherever it has a name.
    const bool nameless = naming == PendingFile::Naming::AtCommit && hasProc();
    // Without a name there is no folder entry and no temporary path. Otherwise there is exactly
    // one entry, owner-only, and its mark holds the target's file name in UTF-8, not the full
    // path.
    QCOMPARE(temporaries(folder.path()).size(), nameless ? 0 : 1);
    QCOMPARE(file.temporaryPath().isEmpty(), nameless);
    if (!nameless) {
        QCOMPARE(modeOf(file.temporaryPath()), 0600);
        QCOMPARE(markOf(file.temporaryPath()), kTarget.toUtf8());
    }
    QCOMPARE(file.file().write("new content"), qint64(11));

    // The mode is given at commit, not at open, so the file stays 0600 until it is placed.
    const bool committed = file.commit(how, mode_t(mode));
    QCOMPARE(committed, !placed.isEmpty());
    // Whether it succeeds or fails, commit closes the file and leaves no temporary name behind.
    QVERIFY(!file.isOpen());
    QCOMPARE(temporaries(folder.path()), QStringList());
    for (const QString& name : existing) {
        // Only a Replace commit may change the content of the placed name; every other existing
        // file keeps the user's content.
        if (name != placed || how != PendingFile::Commit::Replace) {
            QCOMPARE(readFile(folder.filePath(name)), "the user's " + name.toUtf8());
        }
    }
    if (!committed) {
        // A refused KeepOther reports EEXIST, and the folder holds exactly what it held before.
        QCOMPARE(file.error(), EEXIST);
        QCOMPARE(namesIn(folder.path()), existing);
        return;
    }
    QCOMPARE(file.committedPath(), folder.filePath(placed));
    QCOMPARE(readFile(file.committedPath()), QByteArray("new content"));
    // The placed file has exactly the mode asked for, such as 0640, and no mark, so a later sweep
    // leaves it alone.
    QCOMPARE(modeOf(file.committedPath()), mode);
    QCOMPARE(markOf(file.committedPath()), QByteArray("<none>"));
    // The expected names are the existing ones, plus the placed one unless Replace reused it.
    QStringList expected = existing;
    if (!expected.contains(placed)) {
        expected << placed;
    }
    expected.sort();
    QCOMPARE(namesIn(folder.path()), expected);
}

// Each naming is ended both by discard() and by destruction without a commit.
void TestPendingFile::discardedFileLeavesNothing_data()
{
    QTest::addColumn<PendingFile::Naming>("naming");
    QTest::addColumn<bool>("explicitly");
    QTest::newRow("named at once, discarded") << PendingFile::Naming::Temporary << true;
    QTest::newRow("named at once, destroyed") << PendingFile::Naming::Temporary << false;
    QTest::newRow("named at commit, discarded") << PendingFile::Naming::AtCommit << true;
    QTest::newRow("named at commit, destroyed") << PendingFile::Naming::AtCommit << false;
}

void TestPendingFile::discardedFileLeavesNothing()
{
    QFETCH(PendingFile::Naming, naming);
    QFETCH(bool, explicitly);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath(kTarget), "old"));
    {
        PendingFile file(folder.filePath(kTarget), naming);
        QVERIFY(file.open());
        QVERIFY(file.file().write("partial") == 7);
        // After discard the object is closed, and a later commit fails rather than placing
        // anything.
        if (explicitly) {
            file.discard();
            QVERIFY(!file.isOpen());
            QVERIFY(!file.commit(PendingFile::Commit::Replace, 0600));
        }
    }
    // Either way only the old target remains, with its content unchanged.
    QCOMPARE(namesIn(folder.path()), QStringList{kTarget});
    QCOMPARE(readFile(folder.filePath(kTarget)), QByteArray("old"));
}

void TestPendingFile::numberedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("numbered");
    // Number 0 gives the name itself. Otherwise (n) goes before the last point, or at the end when
    // there is no suffix, and a name whose only point leads it, like .m4r, counts as having none.
    QTest::newRow("the name itself") << "a.m4r" << 0 << "a.m4r";
    QTest::newRow("before the suffix") << "a.m4r" << 1 << "a (1).m4r";
    QTest::newRow("last point counts") << "a.b.m4r" << 12 << "a.b (12).m4r";
    QTest::newRow("no suffix") << "tuvo-bell" << 2 << "tuvo-bell (2)";
    QTest::newRow("a hidden name has no suffix") << ".m4r" << 3 << ".m4r (3)";
}

void TestPendingFile::numberedNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, numbered);
    QCOMPARE(PendingFile::numberedName(name, number), numbered);
}

void TestPendingFile::targetThatCannotBeMade()
{
    QTemporaryDir folder;
    // A regular file named plain makes plain/x.m4r unreachable, so open fails with ENOTDIR.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("plain")), "x"));
    PendingFile below(folder.filePath(QStringLiteral("plain/x.m4r")));
    QVERIFY(!below.open());
    QCOMPARE(below.error(), ENOTDIR);
    QVERIFY(!below.errorString().isEmpty());
    // A 255-character target must already fail at open with ENAMETOOLONG, before anything is
    // written.
    PendingFile tooLong(folder.filePath(QString(255, QLatin1Char('a'))));
    QVERIFY(!tooLong.open());
    QCOMPARE(tooLong.error(), ENAMETOOLONG);
    // Neither failure leaves a file behind.
    QCOMPARE(namesIn(folder.path()), QStringList{QStringLiteral("plain")});
}

void TestPendingFile::sweepTakesOnlyKilledWritersFiles()
{
    QTemporaryDir folder;
    // The leftover still carries the mark naming its target.
    const QString killed = killedWriterOf(folder.filePath(kTarget));
    QVERIFY(!killed.isEmpty());
    QCOMPARE(markOf(killed), kTarget.toUtf8());
    // A live writer in this very process holds its file.
    PendingFile live(folder.filePath(QStringLiteral("live.m4r")));
    QVERIFY(live.open());
    // Names that only look alike, and a leftover's look-alike without the mark.
    const QStringList others{"notes.tuvo.txt", "a.tuvo{not-a-uuid}", "a.png.tuvo{0123}",
                             QFileInfo(PendingFile::temporaryPathOf(QStringLiteral("unmarked"))).fileName()};
    // temporaryPathOf gives a well-formed temporary name for unmarked, but the file has no mark
    // and must survive, so a name alone never gets a file removed.
    for (const QString& name : others) {
        QVERIFY(writeFile(folder.filePath(name), "keep"));
    }
    // One sweep must remove the killed writer's file and keep both the live file and all four
    // look-alikes.
    PendingFile::sweep(folder.path());
    QVERIFY(!QFile::exists(killed));
    QVERIFY(QFile::exists(live.temporaryPath()));
    for (const QString& name : others) {
        QCOMPARE(readFile(folder.filePath(name)), QByteArray("keep"));
    }
    // Committing the live file also checks that the sweep left it usable.
    QVERIFY(live.commit(PendingFile::Commit::Replace, 0600));
}

void TestPendingFile::sweepSkipsFoldersOthersMayWrite_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("swept");
    // Write access for the group or for others without the sticky bit blocks the sweep; with the
    // sticky bit, or without such access, the sweep runs.
    QTest::newRow("the user's alone") << 0700 << true;
    QTest::newRow("others may read") << 0755 << true;
    QTest::newRow("group may write") << 0770 << false;
    QTest::newRow("others may write") << 0777 << false;
    QTest::newRow("others may write, sticky") << 01777 << true;
    QTest::newRow("group may write, sticky") << 01770 << true;
}

// In a folder others may write into without the sticky bit, a name can be swapped between its
// check and its removal: nothing there is removed.
void TestPendingFile::sweepSkipsFoldersOthersMayWrite()
{
    QFETCH(int, folderMode);
    QFETCH(bool, swept);
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    const QString killed = killedWriterOf(QDir(folder).filePath(kTarget));
    QVERIFY(!killed.isEmpty());
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    PendingFile::sweep(folder);
    QCOMPARE(!QFile::exists(killed), swept);
    // Nor is a folder reached through a link swept.
    if (QFile::exists(killed)) {
        return;
    }
    const QString again = killedWriterOf(QDir(folder).filePath(kTarget));
    QVERIFY(QFile::link(folder, base.filePath(QStringLiteral("link"))));
    // QFile::link makes a symbolic link to the folder, and sweeping through it must leave the
    // second leftover.
    PendingFile::sweep(base.filePath(QStringLiteral("link")));
    QVERIFY(QFile::exists(again));
}

void TestPendingFile::sameWithoutProc()
{
    // In the child hasProc is false, so the test skips there instead of starting yet another
    // child.
    if (!hasProc()) {
        QSKIP("this is the run without /proc");
    }
    if (!canRunWithoutProc()) {
        QSKIP("no mount namespace can be made here");
    }
    // The whole suite runs again in a child that cannot see /proc, with a 60-second limit; its
    // output is shown on failure.
    const ChildResult child = runSelfWithoutProc({QStringLiteral("--child")}, 60000);
    QVERIFY2(child.exitedNormally() && child.exitCode == 0,
             qPrintable(QString::fromLocal8Bit(child.standardOutput + child.standardError)));
    // QTest prints Totals: when a suite finishes, so its presence shows the child ran the tests
    // rather than stopping early.
    QVERIFY(child.standardOutput.contains("Totals:"));
}

namespace {
int withoutProc(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The cover lives for the whole run. If it is not active, the child returns 3, which the
    // parent sees as a failing child.
    const ProcCover cover;
    if (!cover.isActive()) {
        std::fprintf(stderr, "/proc could not be covered\n");
        return 3;
    }
    TestPendingFile test;
    // Only argv[0] is passed, so --child is not taken for a test function name.
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])});
}
} // namespace

TUVO_TEST_MAIN_WITH_CHILD(TestPendingFile, QCoreApplication, withoutProc)
#include "tst_PendingFile.moc"
