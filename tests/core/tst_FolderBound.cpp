// A cache folder kept within its bound: least recently used first, what is in use stays, the
// order of use outlives the process, and what an earlier run left is listed off the main thread.
#include "TestMain.h"
#include "core/FolderBound.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace {
const QStringList kInProgress{QStringLiteral("*.tuvo{*}"), QStringLiteral("*.cutting*")};

bool writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Last read and written that many seconds ago.
bool age(const QString& path, int seconds)
{
    QFile file(path);
    const QDateTime then = QDateTime::currentDateTime().addSecs(-seconds);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(then, QFileDevice::FileAccessTime) &&
           file.setFileTime(then, QFileDevice::FileModificationTime);
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TestFolderBound : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> _dir;

    QString path(const QString& name) const { return _dir->filePath(name); }

    std::unique_ptr<FolderBound> listedBound(qint64 maxBytes)
    {
        std::unique_ptr<FolderBound> bound(new FolderBound(_dir->path(), maxBytes, kInProgress));
        if (!bound->isListed()) {
            QSignalSpy listed(bound.get(), &FolderBound::listed);
            listed.wait(10000);
        }
        return bound;
    }

private slots:
    void init()
    {
        _dir.reset(new QTemporaryDir);
        QVERIFY(_dir->isValid());
    }

    // Each use writes the file if it is not there yet (100 bytes, "big" 500) and then uses it.
    void leastRecentlyUsedGoFirst_data()
    {
        QTest::addColumn<QStringList>("uses");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within the bound") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("the oldest go") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"c", "d", "e"};
        QTest::newRow("a use makes a file the newest")
            << QStringList{"a", "b", "c", "a", "d"} << QStringList{"a", "c", "d"};
        QTest::newRow("the newest stays whatever its size")
            << QStringList{"a", "b", "big"} << QStringList{"big"};
    }

    void leastRecentlyUsedGoFirst()
    {
        QFETCH(QStringList, uses);
        QFETCH(QStringList, kept);
        const std::unique_ptr<FolderBound> bound = listedBound(300);
        for (const QString& name : uses) {
            if (!QFile::exists(path(name))) {
                QVERIFY(writeFile(path(name), name == QLatin1String("big") ? 500 : 100));
            }
            bound->use(path(name));
        }
        QCOMPARE(namesIn(_dir->path()), kept);
        QCOMPARE(bound->fileCount(), kept.size());
        qint64 bytes = 0;
        for (const QString& name : kept) {
            bytes += QFileInfo(path(name)).size();
        }
        QCOMPARE(bound->bytes(), bytes);
    }

    // What a holder names stays past its age while the holder lives and holds it.
    void heldFilesStay()
    {
        const std::unique_ptr<FolderBound> bound = listedBound(300);
        for (const char* name : {"a", "b", "c"}) {
            QVERIFY(writeFile(path(QLatin1String(name)), 100));
            bound->use(path(QLatin1String(name)));
        }
        auto* shown = new QObject;
        bound->hold(shown, {path(QStringLiteral("a"))});
        QObject lasting;
        bound->hold(&lasting, {path(QStringLiteral("b"))});
        bound->hold(&lasting, {}); // lets b go
        for (const char* name : {"d", "e", "f"}) {
            QVERIFY(writeFile(path(QLatin1String(name)), 100));
            bound->use(path(QLatin1String(name)));
        }
        QCOMPARE(namesIn(_dir->path()), QStringList({"a", "e", "f"}));
        delete shown;
        QVERIFY(writeFile(path(QStringLiteral("g")), 100));
        bound->use(path(QStringLiteral("g")));
        QCOMPARE(namesIn(_dir->path()), QStringList({"e", "f", "g"}));
        // One that must not be kept goes at once and no longer counts.
        bound->remove(path(QStringLiteral("e")));
        QCOMPARE(namesIn(_dir->path()), QStringList({"f", "g"}));
        QCOMPARE(bound->bytes(), 200);
    }

    // Files still being written, folders, links and files elsewhere are neither counted nor removed.
    void onlyFinishedFilesOfTheFolderCount()
    {
        const QString writing = path(QStringLiteral("x.png.tuvo{0a1b2c3d-0000-0000-0000-000000000000}"));
        const QString cutting = path(QStringLiteral("c.cutting.m4a"));
        QVERIFY(writeFile(writing, 1000));
        QVERIFY(writeFile(cutting, 1000));
        QVERIFY(QDir(_dir->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(writeFile(path(QStringLiteral("folder/inner")), 1000));
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("outside"));
        QVERIFY(writeFile(outside, 1000));
        QVERIFY(QFile::link(outside, path(QStringLiteral("link"))));
        const std::unique_ptr<FolderBound> bound = listedBound(150);
        QCOMPARE(bound->fileCount(), 0);
        for (const char* name : {"a", "b"}) {
            QVERIFY(writeFile(path(QLatin1String(name)), 100));
            bound->use(path(QLatin1String(name)));
        }
        for (const QString& other : {writing, cutting, outside, path(QStringLiteral("link")),
                                     path(QStringLiteral("folder/inner"))}) {
            bound->use(other);
            bound->remove(other);
            QVERIFY2(QFileInfo::exists(other), qPrintable(other));
        }
        QCOMPARE(bound->bytes(), 100);
        QCOMPARE(namesIn(_dir->path()), QStringList({"b", "c.cutting.m4a", "link",
                                                     "x.png.tuvo{0a1b2c3d-0000-0000-0000-000000000000}"}));
    }

    // A use sets the access time, never the modification time; the next run lists the folder in
    // that order and trims it to its bound, oldest first.
    void theOrderOutlivesTheRun()
    {
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            QVERIFY(writeFile(path(name), 100));
            QVERIFY(age(path(name), 3600 - i * 60)); // f0 the oldest
        }
        const QDateTime written = QFileInfo(path(QStringLiteral("f0"))).lastModified();
        {
            const std::unique_ptr<FolderBound> bound = listedBound(1000);
            QCOMPARE(bound->fileCount(), 6);
            QCOMPARE(bound->bytes(), 600);
            bound->use(path(QStringLiteral("f0")));
        }
        QCOMPARE(QFileInfo(path(QStringLiteral("f0"))).lastModified(), written);
        QVERIFY(QFileInfo(path(QStringLiteral("f0"))).lastRead() > QDateTime::currentDateTime().addSecs(-60));
        const std::unique_ptr<FolderBound> bound = listedBound(300);
        QCOMPARE(namesIn(_dir->path()), QStringList({"f0", "f4", "f5"}));
        QCOMPARE(bound->bytes(), 300);
    }

    // Thousands of files left by an earlier run: listed on a thread of the bound's own, then the
    // oldest go until the folder is within its bound.
    void anEarlierRunsFolderIsTrimmed()
    {
        for (int i = 0; i < 3000; ++i) {
            const QString name = QStringLiteral("old%1").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(writeFile(path(name), 10));
            QVERIFY(age(path(name), 7200 - i));
        }
        const std::unique_ptr<FolderBound> bound = listedBound(10 * 1000);
        QVERIFY(bound->isListed());
        QCOMPARE(bound->fileCount(), 1000);
        QCOMPARE(bound->bytes(), 10 * 1000);
        const QStringList names = namesIn(_dir->path());
        QCOMPARE(names.size(), 1000);
        QCOMPARE(names.first(), QStringLiteral("old2000"));
        QCOMPARE(names.last(), QStringLiteral("old2999"));
    }
};

TUVO_TEST_MAIN_CORE(TestFolderBound)
#include "tst_FolderBound.moc"
