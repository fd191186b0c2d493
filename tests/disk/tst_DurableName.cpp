// The rule itself: the file is flushed before its name is given and the folder after, and a flush
// that fails fails the save; the writers' order on a real run is in tst_SavedOnDisk.
#include "TestMain.h"
#include "disk/DurableName.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A descriptor fsync refuses (EINVAL), standing in for a file or folder that cannot be flushed.
struct Pipe
{
    int ends[2] = {-1, -1};
    Pipe() { QVERIFY(::pipe2(ends, O_CLOEXEC) == 0); }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

class TestDurableName : public QObject
{
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void folderOfAPath_data();
    void folderOfAPath();
};

void TestDurableName::outcomes_data()
{
    QTest::addColumn<bool>("fileFlushes");
    QTest::addColumn<bool>("folderFlushes");
    QTest::addColumn<int>("nameError");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("result");
    QTest::newRow("all flushed") << true << true << 0 << true << 0;
    QTest::newRow("file not flushed: no name") << false << true << 0 << false << EINVAL;
    QTest::newRow("folder not flushed: named, failed") << true << false << 0 << true << EINVAL;
    QTest::newRow("name not given") << true << true << EEXIST << true << EEXIST;
}

void TestDurableName::outcomes()
{
    QFETCH(bool, fileFlushes);
    QFETCH(bool, folderFlushes);
    QFETCH(int, nameError);
    QFETCH(bool, named);
    QFETCH(int, result);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pipe pipe;
    const int file = ::open(QFile::encodeName(dir.filePath(QStringLiteral("f"))).constData(),
                            O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int folder = openFolder(dir.path());
    QVERIFY(file >= 0 && folder >= 0);
    bool called = false;
    const int error = DurableName::give(fileFlushes ? file : pipe.ends[1],
                                        folderFlushes ? folder : pipe.ends[0], [&called, nameError] {
                                            called = true;
                                            return nameError;
                                        });
    ::close(file);
    ::close(folder);
    QCOMPARE(called, named);
    QCOMPARE(error, result);
}

void TestDurableName::folderOfAPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");
    QTest::newRow("a file") << "folder/file" << 0;
    QTest::newRow("a file not made yet") << "folder/missing" << 0;
    QTest::newRow("a link to a file elsewhere") << "link" << 0;
    QTest::newRow("a folder that is not there") << "missing/file" << ENOENT;
    QTest::newRow("below a file") << "folder/file/below" << ENOTDIR;
}

void TestDurableName::folderOfAPath()
{
    QFETCH(QString, path);
    QFETCH(int, result);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile file(dir.filePath(QStringLiteral("folder/file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder/file")), dir.filePath(QStringLiteral("link"))));
    QCOMPARE(DurableName::flushFolderOf(QFile::encodeName(dir.filePath(path)).constData()), result);
}

TUVO_TEST_MAIN_CORE(TestDurableName)
#include "tst_DurableName.moc"
