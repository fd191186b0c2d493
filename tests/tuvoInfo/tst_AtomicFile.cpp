#include "AtomicFile.h"
#include "TestMain.h"
#include "WithoutProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
QStringList temporaries(const QString& dir)
{
    return QDir(dir).entryList({".*.tmp"}, QDir::Hidden | QDir::Files);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
// A writer of target that ends before its commit, as if killed; true when it had written.
bool killedWriterOf(const std::string& target)
{
    const pid_t child = ::fork();
    if (child == 0) {
        tuvoinfo::AtomicFile file(target);
        ::_exit(file.open() && ::write(file.fd(), "partial", 7) == 7 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// The library's write-then-rename file: who may read it while it is written, and what a killed
// writer leaves behind.
class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void temporaryIsPrivateWhileWritten_data();
    void temporaryIsPrivateWhileWritten();
    void leftoversOfAKilledWriterGo();
    void onlyTheSameTargetsLeftoversGo();
    void foldersOthersMayWriteAreNotSwept_data();
    void foldersOthersMayWriteAreNotSwept();
    void worksWithoutProc();
};

void TestAtomicFile::temporaryIsPrivateWhileWritten_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no target yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("finalMode");
    QTest::newRow("new target, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new target, umask 0") << -1 << 0 << 0666;
    QTest::newRow("existing 0640 target keeps its mode") << 0640 << 0 << 0640;
    QTest::newRow("existing 0664 target keeps its mode") << 0664 << 077 << 0664;
}

void TestAtomicFile::temporaryIsPrivateWhileWritten()
{
    QFETCH(int, existingMode);
    QFETCH(int, umask);
    QFETCH(int, finalMode);
    QTemporaryDir dir;
    const QString target = dir.filePath("plain.txt");
    if (existingMode >= 0) {
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existingMode)), 0);
    }
    const mode_t previous = ::umask(mode_t(umask));
    tuvoinfo::AtomicFile file(QFile::encodeName(target).toStdString());
    const bool opened = file.open();
    ::umask(previous);
    QVERIFY(opened);
    const QStringList open = temporaries(dir.path());
    QCOMPARE(open.size(), 1);
    QCOMPARE(modeOf(dir.filePath(open.first())), 0600);
    QCOMPARE(::write(file.fd(), "new", 3), ssize_t(3));
    const mode_t during = ::umask(mode_t(umask));
    const bool committed = file.commit();
    ::umask(during);
    QVERIFY(committed);
    QCOMPARE(modeOf(target), finalMode);
    QVERIFY(temporaries(dir.path()).isEmpty());
}

void TestAtomicFile::leftoversOfAKilledWriterGo()
{
    QTemporaryDir dir;
    const std::string target = QFile::encodeName(dir.filePath("state.dat")).toStdString();
    // A writer killed before its commit: its temporary file stays, its lock goes with it.
    QVERIFY(killedWriterOf(target));
    QCOMPARE(temporaries(dir.path()).size(), 1);
    // Names that only look alike stay.
    const QStringList others{".state.dat.xyz.tmp", "state.dat.0123456789ab.tmp",
                             ".state.dat.0123456789AB.tmp", ".state.dat.0123456789ab.tmp.keep",
                             "..0123456789a.tmp"};
    for (const QString& name : others) {
        QVERIFY(writeFile(dir.filePath(name), "keep"));
    }

    // A live writer in the folder: its file is held, so the next one leaves it alone.
    tuvoinfo::AtomicFile live(QFile::encodeName(dir.filePath("other.dat")).toStdString());
    QVERIFY(live.open());
    tuvoinfo::AtomicFile next(target);
    QVERIFY(next.open());
    QStringList names = temporaries(dir.path());
    QCOMPARE(names.size(), 2 + 3); // live, next and the look-alikes that start with a point
    QVERIFY(next.commit());
    QVERIFY(live.commit());
    names = QDir(dir.path()).entryList(QDir::Hidden | QDir::Files);
    QStringList expected = others;
    expected << "other.dat"
             << "state.dat";
    expected.sort();
    names.sort();
    QCOMPARE(names, expected);
}

// What a killed writer left is removed by the next writer of the same target only; a file that
// looks the same but was not made by this library (no mark) stays too.
void TestAtomicFile::onlyTheSameTargetsLeftoversGo()
{
    QTemporaryDir dir;
    const std::string first = QFile::encodeName(dir.filePath("first.dat")).toStdString();
    QVERIFY(killedWriterOf(first));
    const QStringList killed = temporaries(dir.path());
    QCOMPARE(killed.size(), 1);
    QVERIFY(writeFile(dir.filePath(".first.dat.0123456789ab.tmp"), "unmarked"));

    tuvoinfo::AtomicFile second(QFile::encodeName(dir.filePath("second.dat")).toStdString());
    QVERIFY(second.open());
    QVERIFY(second.commit());
    QVERIFY(temporaries(dir.path()).contains(killed.first()));

    tuvoinfo::AtomicFile again(first);
    QVERIFY(again.open());
    QVERIFY(again.commit());
    QCOMPARE(temporaries(dir.path()), QStringList{".first.dat.0123456789ab.tmp"});
    // The mark does not stay on the target.
    char value[64];
    QCOMPARE(::getxattr(first.c_str(), "user.tuvoInfo.target", value, sizeof value), ssize_t(-1));
}

void TestAtomicFile::foldersOthersMayWriteAreNotSwept_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("swept");
    QTest::newRow("the user's alone") << 0700 << true;
    QTest::newRow("group may write") << 0770 << false;
    QTest::newRow("others may write") << 0777 << false;
    QTest::newRow("others may write, sticky") << 01777 << true;
}

// In a folder others may write into without the sticky bit, a name can be swapped between its
// check and its removal: what a killed writer left there stays.
void TestAtomicFile::foldersOthersMayWriteAreNotSwept()
{
    QFETCH(int, folderMode);
    QFETCH(bool, swept);
    QTemporaryDir base;
    const QString folder = base.filePath("shared");
    QVERIFY(QDir().mkdir(folder));
    const std::string target = QFile::encodeName(folder + "/state.dat").toStdString();
    QVERIFY(killedWriterOf(target));
    const QStringList left = temporaries(folder);
    QCOMPARE(left.size(), 1);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    tuvoinfo::AtomicFile next(target);
    QVERIFY(next.open());
    QVERIFY(next.commit());
    QCOMPARE(temporaries(folder).contains(left.first()), !swept);
}

// Without /proc a nameless file cannot be named: the temporary gets its name at once, and is
// marked, locked and renamed all the same.
void TestAtomicFile::worksWithoutProc()
{
    if (!canRunWithoutProc()) {
        QSKIP("no mount namespace can be made here");
    }
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("state.dat"), "old"));
    const ChildResult child = runSelfWithoutProc({"--child", dir.filePath("state.dat")}, 30000);
    QVERIFY2(child.exitedNormally() && child.exitCode == 0, child.standardError.constData());
    QCOMPARE(child.standardOutput, QByteArray("named at once\n"));
    QFile written(dir.filePath("state.dat"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("new"));
    QVERIFY(temporaries(dir.path()).isEmpty());
    // A new file's mode, where the umask cannot be read: no more open than any umask would have it.
    const mode_t previous = ::umask(077);
    const ChildResult fresh = runSelfWithoutProc({"--child", dir.filePath("new.dat")}, 30000);
    ::umask(previous);
    QVERIFY2(fresh.exitedNormally() && fresh.exitCode == 0, fresh.standardError.constData());
    QCOMPARE(modeOf(dir.filePath("new.dat")), 0600);
}

namespace {
// The child of worksWithoutProc: writes "new" to the target with /proc covered.
int writeWithoutProc(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ProcCover cover;
    if (!cover.isActive() || argc < 3) {
        return 3;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    tuvoinfo::AtomicFile file(QFile::encodeName(target).toStdString());
    if (!file.open() || ::write(file.fd(), "new", 3) != 3) {
        return 1;
    }
    const bool named = temporaries(QFileInfo(target).absolutePath()).size() == 1;
    if (!file.commit()) {
        return 1;
    }
    std::printf("%s\n", named ? "named at once" : "nameless");
    return 0;
}
} // namespace

TUVO_TEST_MAIN_WITH_CHILD(TestAtomicFile, QCoreApplication, writeWithoutProc)
#include "tst_AtomicFile.moc"
