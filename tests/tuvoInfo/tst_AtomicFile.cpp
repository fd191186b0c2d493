#include "AtomicFile.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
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
    const pid_t child = ::fork();
    if (child == 0) {
        tuvoinfo::AtomicFile file(target);
        ::_exit(file.open() && ::write(file.fd(), "partial", 7) == 7 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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

TUVO_TEST_MAIN_CORE(TestAtomicFile)
#include "tst_AtomicFile.moc"
