#include "AtomicFile.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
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

TUVO_TEST_MAIN_CORE(TestAtomicFile)
#include "tst_AtomicFile.moc"
