// The current play list: its rules, the choice of next / previous / random, and "catch.dat".
#include "CacheByQtReader.h"
#include "ChildProcess.h"
#include "FileReplacements.h"
#include "PeakGrowth.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "media/PlayListCacheReader.h"
#include "media/TuvoCurrPlayListManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {
PlayListItem item(const QString& id, const QString& name = QString(), int like = 0,
                  const QString& len = QStringLiteral("03:25"))
{
    return PlayListItem{id, name.isEmpty() ? QStringLiteral("name ") + id : name, like, len};
}

void writeCache(const QByteArray& bytes)
{
    QFile file(catchFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readCache()
{
    QFile file(catchFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bigList(int entries)
{
    QJsonArray array;
    for (int i = 1; i <= entries; ++i) {
        array.append(QJsonObject{{QStringLiteral("id"), QString::number(i)},
                                 {QStringLiteral("len"), QStringLiteral("03:25")},
                                 {QStringLiteral("like"), i % 2},
                                 {QStringLiteral("name"), QStringLiteral("歌曲 %1").arg(i)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("arr"), array}}).toJson();
}

// What reading catch.dat may cost at the start, whatever the file's size: a full list of normal
// entries and its one write take about 17 MiB. The sanitizer's allocator keeps freed memory from
// reuse for a while, so there resident memory tells how much was allocated (about 90 MiB), still
// far below what reading the file whole costs (several times its size).
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStartPeakMiB = 256;
#else
constexpr qint64 kStartPeakMiB = 64;
#endif

const QByteArray kListHead = "{\n    \"arr\": [\n";
const QByteArray kListTail = "\n    ]\n}\n";

// One entry as the client writes it.
QByteArray entryText(int id, const QByteArray& name)
{
    return "        {\n            \"id\": \"" + QByteArray::number(id) +
           "\",\n            \"len\": \"03:25\",\n            \"like\": " + QByteArray::number(id % 2) +
           ",\n            \"name\": \"" + name + "\"\n        }";
}

// Writes catch.dat of at least bytes: head, entries (entry(i) from 1 on, joined by ",\n") until
// the size is reached, then tail; a chunk at a time, so that the test holds little of it.
void writeLargeCache(qint64 bytes, const QByteArray& head, const std::function<QByteArray(int)>& entry)
{
    QFile file(catchFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray chunk = head;
    qint64 written = 0;
    for (int i = 1; written + chunk.size() < bytes; ++i) {
        chunk += (i > 1 ? ",\n" : "") + entry(i);
        if (chunk.size() > 1024 * 1024) {
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
            written += chunk.size();
            chunk.clear();
        }
    }
    chunk += kListTail;
    QCOMPARE(file.write(chunk), qint64(chunk.size()));
}

// Entries as "id|name|len|like", joined by ","; units outside printable ASCII as \uXXXX.
QString shownEntries(const QVector<PlayListItem>& entries)
{
    const auto shown = [](const QString& text) {
        QString out;
        for (const QChar unit : text) {
            const ushort code = unit.unicode();
            out += code >= 0x20 && code < 0x7f && code != '\\'
                       ? QString(unit)
                       : QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        }
        return out;
    };
    QStringList rows;
    for (const PlayListItem& entry : entries) {
        rows.append(
            QStringList{shown(entry.id), shown(entry.name), shown(entry.len), QString::number(entry.like)}
                .join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char(','));
}

QByteArray nested(int levels, const QByteArray& inner = QByteArray())
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

QByteArray withLike(const QByteArray& like)
{
    return "{\"arr\":[{\"id\":\"1\",\"like\":" + like + "}]}";
}

QByteArray withName(const QByteArray& name)
{
    return "{\"arr\":[{\"id\":\"1\",\"name\":\"" + name + "\"}]}";
}
} // namespace

// "--child insert-forever": keeps adding entries to a big list until it is killed.
// "--child insert-too-big": adds one entry while files may hold no more than a few bytes.
static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 2 ? argv[2] : "";
    TuvoCurrPlayListManager list;
    if (mode == "insert-too-big") {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        list.insertItem(item(QStringLiteral("99999")), QString());
        return 0;
    }
    for (int i = 100000;; ++i) {
        list.insertItem(item(QString::number(i)), QString());
        list.remove(QString::number(i));
        if (i == 100000) {
            std::fprintf(stderr, "writing\n");
        }
    }
}

class TestTuvoCurrPlayListManager : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(catchFilePath()); }

    void insertPlaces_data()
    {
        QTest::addColumn<QString>("afterId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after 0 appends") << "0"
                                         << "1,2,3,9";
        QTest::newRow("after empty appends") << ""
                                             << "1,2,3,9";
        QTest::newRow("after negative appends") << "-4"
                                                << "1,2,3,9";
        QTest::newRow("after the second entry") << "2"
                                                << "1,2,9,3";
        QTest::newRow("after the last entry") << "3"
                                              << "1,2,3,9";
        QTest::newRow("after an unlisted id: first") << "7"
                                                     << "9,1,2,3";
    }

    void insertPlaces()
    {
        QFETCH(QString, afterId);
        QFETCH(QString, expected);
        TuvoCurrPlayListManager list;
        for (const char* id : {"1", "2", "3"}) {
            list.insertItem(item(QString::fromLatin1(id)), QString());
        }
        list.insertItem(item(QStringLiteral("9")), afterId);
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), expected);
        QCOMPARE(list.getItem(QStringLiteral("9")).name, QStringLiteral("name 9"));
    }

    // Many items as one change: the new ones appended in their order, listed ones and repeats left
    // where they are, the file written with all of them.
    void appendItems()
    {
        TuvoCurrPlayListManager list;
        list.insertItem(item(QStringLiteral("1")), QString());
        list.insertItem(item(QStringLiteral("2"), QStringLiteral("kept"), 1), QString());
        QFile::remove(catchFilePath());
        QCOMPARE(list.appendItems({}), 0);
        QCOMPARE(list.appendItems({item(QStringLiteral("2"))}), 0);
        QVERIFY2(!QFile::exists(catchFilePath()), "nothing appended, nothing written");
        QCOMPARE(
            list.appendItems({item(QStringLiteral("7")), item(QStringLiteral("2")), item(QStringLiteral("5")),
                              item(QStringLiteral("7"), QStringLiteral("again"))}),
            2);
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,7,5"));
        QCOMPARE(list.getItem(QStringLiteral("2")).name, QStringLiteral("kept"));
        QCOMPARE(list.getItem(QStringLiteral("7")).name, QStringLiteral("name 7"));
        TuvoCurrPlayListManager reread;
        QCOMPARE(reread.getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,7,5"));
    }

    // The list holds at most kMostSounds: a new sound beyond that is left out and never written;
    // changes within the list still go. A file listing more is read up to the bound.
    void boundOfTheList()
    {
        const int most = TuvoCurrPlayListManager::kMostSounds;
        TuvoCurrPlayListManager list;
        QSignalSpy leftOut(&list, &TuvoCurrPlayListManager::signal_leftOut);
        QVector<PlayListItem> items;
        for (int i = 1; i <= most + 3; ++i) {
            items.append(item(QString::number(i)));
        }
        QCOMPARE(list.appendItems(items), most);
        QCOMPARE(list.count(), most);
        QCOMPARE(list.getIdList().last(), QString::number(most));
        QCOMPARE(list.appendItems({item(QStringLiteral("900001"))}), 0);
        list.insertItem(item(QStringLiteral("900002")), QString());
        list.insertItem(item(QStringLiteral("900003")), QStringLiteral("5"));
        list.updateItem(item(QStringLiteral("900004")));
        QCOMPARE(list.count(), most);
        for (const char* id : {"900001", "900002", "900003", "900004"}) {
            QVERIFY2(!list.contains(QString::fromLatin1(id)), id);
        }
        // Told once a change: 3 of the first, then one for each add.
        QCOMPARE(leftOut.size(), 5);
        QCOMPARE(leftOut.at(0).at(0).toInt(), 3);
        QCOMPARE(leftOut.at(1).at(0).toInt(), 1);
        // Within the list: a move and a like change; after a removal, room for one.
        list.moveItem(item(QStringLiteral("5"), QStringLiteral("moved")), QStringLiteral("0"));
        list.updateItem(item(QStringLiteral("6"), QStringLiteral("liked"), 1));
        list.remove(QStringLiteral("1"));
        list.insertItem(item(QStringLiteral("900005")), QString());
        list.insertItem(item(QStringLiteral("900006")), QString());
        list.savePending();
        const QStringList ids = list.getIdList();
        QCOMPARE(ids.size(), most);
        QCOMPARE(ids.mid(ids.size() - 2), (QStringList{QStringLiteral("5"), QStringLiteral("900005")}));
        QCOMPARE(list.getItem(QStringLiteral("5")).name, QStringLiteral("moved"));

        TuvoCurrPlayListManager reread;
        QCOMPARE(reread.getIdList(), ids);
        QCOMPARE(reread.getItem(QStringLiteral("6")).like, 1);

        writeCache(bigList(most + 50));
        TuvoCurrPlayListManager big;
        QCOMPARE(big.count(), most);
        QCOMPARE(big.getIdList().last(), QString::number(most));
    }

    // A name is kept to its bound on every road in, an id that is no sound's is left out: the whole
    // file is rewritten at each save.
    void entryTextsAreBounded()
    {
        const int most = TuvoCurrPlayListManager::kMostNameChars;
        const QString longName(4 * 1024 * 1024, QLatin1Char('n'));
        const QString longId(TuvoCurrPlayListManager::kMostIdChars + 1, QLatin1Char('7'));
        TuvoCurrPlayListManager list;
        list.clear();
        list.insertItem(item(QStringLiteral("1"), longName), QString());
        list.appendItems({item(QStringLiteral("2"), longName), item(longId)});
        list.moveItem(item(QStringLiteral("3"), longName), QString());
        list.updateItem(item(QStringLiteral("4"), longName));
        list.insertItem(item(longId), QString());
        // A pair of surrogates across the cut is cut before it.
        list.insertItem(item(QStringLiteral("5"), QString(most - 1, QLatin1Char('a')) + QStringLiteral("😀")),
                        QString());
        list.savePending();
        QCOMPARE(list.getIdList(), (QStringList{"1", "2", "3", "4", "5"}));
        for (const char* id : {"1", "2", "3", "4"}) {
            QCOMPARE(list.getItem(QString::fromLatin1(id)).name.size(), most);
        }
        QCOMPARE(list.getItem(QStringLiteral("5")).name, QString(most - 1, QLatin1Char('a')));
        QVERIFY(QFileInfo(catchFilePath()).size() < 10 * most);

        QJsonArray array{QJsonObject{{"id", "8"}, {"name", longName}, {"len", "00:01"}, {"like", 0}},
                         QJsonObject{{"id", longId}, {"name", "x"}, {"len", "00:01"}, {"like", 0}}};
        writeCache(QJsonDocument(QJsonObject{{QStringLiteral("arr"), array}}).toJson());
        TuvoCurrPlayListManager read;
        QCOMPARE(read.getIdList(), QStringList{QStringLiteral("8")});
        QCOMPARE(read.getItem(QStringLiteral("8")).name.size(), most);
    }

    // A catch.dat far longer than any list the client writes (an earlier version's, or one made by
    // hand) costs the start little: it is read as a stream up to its bound, only what the list
    // keeps is held, and the file is written again at once within the bounds, so that the next
    // start reads only that. A full list of normal entries is read whole and left as it is.
    void largeCacheIsReadWithinItsBound_data()
    {
        const qint64 bound = TuvoCurrPlayListManager::kMostCacheBytes;
        QTest::addColumn<QString>("shape");
        QTest::addColumn<qint64>("bytes"); // of the file written
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("a million entries")
            << "entries" << bound + 16 * 1024 * 1024 << TuvoCurrPlayListManager::kMostSounds << true;
        // As many entries as end within the bound (-1), each name cut.
        QTest::newRow("names of 48 KiB") << "names" << bound + 16 * 1024 * 1024 << -1 << true;
        QTest::newRow("a long text before the list") << "padding" << bound + 16 * 1024 * 1024 << 0 << true;
        QTest::newRow("a full list of normal entries")
            << "entries" << qint64(0) << TuvoCurrPlayListManager::kMostSounds << false;
    }
    void largeCacheIsReadWithinItsBound()
    {
        QFETCH(QString, shape);
        QFETCH(qint64, bytes);
        QFETCH(int, kept);
        QFETCH(bool, rewritten);
        const QByteArray longName(48 * 1024, 'n');
        if (shape == QLatin1String("names")) {
            writeLargeCache(bytes, kListHead, [&longName](int i) { return entryText(i, longName); });
            qint64 end = kListHead.size();
            for (kept = 0;; ++kept) {
                end += (kept > 0 ? 2 : 0) + entryText(kept + 1, longName).size();
                if (end > TuvoCurrPlayListManager::kMostCacheBytes) {
                    break;
                }
            }
        } else if (shape == QLatin1String("padding")) {
            const QByteArray head = "{\"pad\": \"" + QByteArray(int(bytes), 'x') + "\",\n    \"arr\": [\n";
            writeLargeCache(head.size() + 1, head, [](int i) { return entryText(i, "歌"); });
        } else if (bytes > 0) {
            writeLargeCache(bytes, kListHead, [](int i) { return entryText(i, "歌曲"); });
        } else {
            writeCache(bigList(kept));
        }
        const qint64 before = QFileInfo(catchFilePath()).size();
        QVERIFY(bytes == 0 || before > TuvoCurrPlayListManager::kMostCacheBytes);
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        QVERIFY(replaced.isWatching());
        QStringList ids;
        {
            const PeakGrowth peak;
            QVERIFY2(peak.reset(), "the peak cannot be measured here");
            TuvoCurrPlayListManager list;
            ids = list.getIdList();
            QVERIFY2(peak.mib() < kStartPeakMiB, qPrintable(QStringLiteral("%1 MiB").arg(peak.mib())));
            QCOMPARE(list.count(), kept);
            for (int i = 0; i < qMin(kept, 3); ++i) {
                QCOMPARE(ids.at(i), QString::number(i + 1));
            }
            if (kept > 0) {
                QCOMPARE(ids.last(), QString::number(kept));
                QCOMPARE(list.getItem(ids.last()).len, QStringLiteral("03:25"));
                QCOMPARE(list.getItem(ids.last()).like, kept % 2);
            }
            if (shape == QLatin1String("names")) {
                QCOMPARE(list.getItem(ids.last()).name.size(), TuvoCurrPlayListManager::kMostNameChars);
            }
        }
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), rewritten ? 1 : 0);
        const qint64 after = QFileInfo(catchFilePath()).size();
        QVERIFY2(after <= TuvoCurrPlayListManager::kMostCacheBytes, qPrintable(QString::number(after)));
        QVERIFY(rewritten || after == before);
        if (shape == QLatin1String("padding")) {
            QCOMPARE(readCache(), QByteArray("{\n    \"arr\": [\n    ]\n}\n"));
        }
        // The next start finds the list as it was kept, and writes nothing.
        TuvoCurrPlayListManager again;
        QCOMPARE(again.getIdList(), ids);
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), rewritten ? 1 : 0);
    }

    // The fullest entry the client keeps takes no more of the file than the bound allows for, so
    // that a full list of them is read back whole.
    void fullestEntriesFitTheBound()
    {
        const QString control(1, QChar(0x1));
        TuvoCurrPlayListManager list;
        list.clear();
        const int entries = 50;
        for (int i = 0; i < entries; ++i) {
            list.insertItem(PlayListItem{QString::number(i).rightJustified(
                                             TuvoCurrPlayListManager::kMostIdChars, QChar(0x1)),
                                         control.repeated(TuvoCurrPlayListManager::kMostNameChars), INT_MIN,
                                         control.repeated(TuvoCurrPlayListManager::kMostLenChars)},
                            QString());
        }
        list.savePending();
        QCOMPARE(list.count(), entries);
        const qint64 size = QFileInfo(catchFilePath()).size();
        QVERIFY2(size <= entries * TuvoCurrPlayListManager::kMostEntryBytes + 64,
                 qPrintable(QString::number(size)));
        QVERIFY(size > entries * (TuvoCurrPlayListManager::kMostEntryBytes - 16));
        TuvoCurrPlayListManager read;
        QCOMPARE(read.getIdList(), list.getIdList());
        QCOMPARE(read.getItem(list.getIdList().last()).like, INT_MIN);
        QCOMPARE(read.getItem(list.getIdList().last()).len.size(), TuvoCurrPlayListManager::kMostLenChars);
    }

    // Single adds come in bursts: the file is put in place once, a moment after the burst's last
    // add. Any other change writes what waits along with it, and so do savePending (the quit)
    // and the end of the list.
    void burstOfAddsIsSavedOnce()
    {
        TuvoCurrPlayListManager list;
        list.clear();
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        QVERIFY(replaced.isWatching());
        QStringList expected;
        for (int i = 1; i <= 1000; ++i) {
            list.insertItem(item(QString::number(i)), QString());
            expected << QString::number(i);
        }
        list.moveItem(item(QStringLiteral("1")), QStringLiteral("3"));
        expected.move(0, 2);
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 0);
        QVERIFY(list.hasPendingSave());
        QTRY_COMPARE(replaced.count(QStringLiteral("catch.dat")), 1);
        QVERIFY(!list.hasPendingSave());
        QCOMPARE(TuvoCurrPlayListManager().getIdList(), expected);
        QTest::qWait(700);
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 1);

        list.insertItem(item(QStringLiteral("2001")), QString());
        list.remove(QStringLiteral("3"));
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 2);
        list.insertItem(item(QStringLiteral("2002")), QString());
        list.savePending();
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 3);
        QTest::qWait(700);
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 3);
        {
            TuvoCurrPlayListManager other;
            other.insertItem(item(QStringLiteral("2003")), QString());
        }
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 4);
        const QStringList saved = TuvoCurrPlayListManager().getIdList();
        QCOMPARE(saved.size(), 1002);
        QVERIFY(!saved.contains(QStringLiteral("3")));
        QCOMPARE(saved.mid(saved.size() - 3),
                 (QStringList{QStringLiteral("2001"), QStringLiteral("2002"), QStringLiteral("2003")}));
    }

    // Adds that never stop still reach the file, within the longest wait of a burst.
    void steadyAddsAreSavedWhileTheyGoOn()
    {
        TuvoCurrPlayListManager list;
        list.clear();
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        QElapsedTimer adding;
        adding.start();
        int id = 0;
        while (replaced.count(QStringLiteral("catch.dat")) == 0 && adding.elapsed() < 30000) {
            list.insertItem(item(QString::number(++id)), QString());
            QTest::qWait(100);
        }
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 1);
        QVERIFY2(adding.elapsed() > 5000 && adding.elapsed() < 20000,
                 qPrintable(QString::number(adding.elapsed())));
        QVERIFY(TuvoCurrPlayListManager().count() >= id - 1);
    }

    void removeUpdateClear()
    {
        TuvoCurrPlayListManager list;
        QSignalSpy cleared(&list, &TuvoCurrPlayListManager::signal_playListClear);
        for (const char* id : {"1", "2", "3"}) {
            list.insertItem(item(QString::fromLatin1(id)), QString());
        }
        QFile::remove(catchFilePath());
        list.remove(QStringLiteral("8"));
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,3"));
        QVERIFY2(QFile::exists(catchFilePath()), "a removal that changes nothing still rewrites the file");

        list.updateItem(item(QStringLiteral("2"), QStringLiteral("liked"), 1));
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,3"));
        QCOMPARE(list.getItem(QStringLiteral("2")).like, 1);
        list.updateItem(item(QStringLiteral("4")));
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,3,4"));

        list.remove(QStringLiteral("1"));
        QVERIFY(!list.contains(QStringLiteral("1")));
        QCOMPARE(list.getItem(QStringLiteral("1")).id, QString());

        list.setCurrentId(3);
        list.clear();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.getCurrentId(), QStringLiteral("0"));
        list.insertItem(item(QStringLiteral("5")), QString());
        list.insertItem(item(QStringLiteral("3")), QString());
        QCOMPARE(list.getCurrentId(), QStringLiteral("3")); // the current id survives a clear
    }

    void choices_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<int>("current"); // -1: never set
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        QTest::newRow("empty list") << "" << 3 << "0"
                                    << "unchanged"
                                    << "unchanged";
        QTest::newRow("never set") << "1,2,3" << -1 << "1"
                                   << "2"
                                   << "3";
        QTest::newRow("current last") << "1,2,3" << 3 << "3"
                                      << "1"
                                      << "2";
        QTest::newRow("current first") << "1,2,3" << 1 << "1"
                                       << "2"
                                       << "3";
        QTest::newRow("current middle") << "1,2,3" << 2 << "2"
                                        << "3"
                                        << "1";
        QTest::newRow("current not listed") << "1,2,3" << 9 << "9"
                                            << "2"
                                            << "3";
        QTest::newRow("current 0") << "1,2,3" << 0 << "0"
                                   << "1"
                                   << "1";
        QTest::newRow("current negative") << "1,2,3" << -5 << "-5"
                                          << "1"
                                          << "1";
        QTest::newRow("one entry") << "7" << 3 << "7"
                                   << "7"
                                   << "7";
    }

    void choices()
    {
        QFETCH(QString, ids);
        QFETCH(int, current);
        QFETCH(QString, currentId);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        TuvoCurrPlayListManager list;
        for (const QString& id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            list.insertItem(item(id), QString());
        }
        if (current != -1) {
            list.setCurrentId(current);
        }
        QCOMPARE(list.getCurrentId(), currentId);
        QString out = QStringLiteral("unchanged");
        list.getNextId(&out);
        QCOMPARE(out, next);
        out = QStringLiteral("unchanged");
        list.getPrevId(&out);
        QCOMPARE(out, previous);

        // Random: the first entry where next and previous give it, any entry otherwise.
        QSet<QString> picked;
        for (int i = 0; i < 200; ++i) {
            out = QStringLiteral("unchanged");
            list.getRandomId(&out);
            picked.insert(out);
        }
        if (ids.isEmpty()) {
            QCOMPARE(picked, QSet<QString>{QStringLiteral("unchanged")});
        } else if (next == previous) {
            QCOMPARE(picked, QSet<QString>{next});
        } else {
            const QStringList all = ids.split(QLatin1Char(','));
            QCOMPARE(picked, QSet<QString>(all.begin(), all.end()));
        }
    }

    // The file, byte for byte: the indented layout of the JSON writer.
    void cacheFileFormat()
    {
        {
            TuvoCurrPlayListManager list;
            list.clear();
        }
        QCOMPARE(readCache(), QByteArray("{\n    \"arr\": [\n    ]\n}\n"));
        {
            TuvoCurrPlayListManager list;
            list.insertItem(item(QStringLiteral("1234"), QStringLiteral("abc"), 0, QStringLiteral("03:25")),
                            QString());
        }
        const QByteArray expected = "{\n"
                                    "    \"arr\": [\n"
                                    "        {\n"
                                    "            \"id\": \"1234\",\n"
                                    "            \"len\": \"03:25\",\n"
                                    "            \"like\": 0,\n"
                                    "            \"name\": \"abc\"\n"
                                    "        }\n"
                                    "    ]\n"
                                    "}\n";
        QCOMPARE(readCache(), expected);
        QCOMPARE(readCache().count('\n'), 10);
        {
            TuvoCurrPlayListManager list;
            list.insertItem(item(QStringLiteral("5"), QStringLiteral("歌 \"x\"\\"), 1), QString());
        }
        QVERIFY(readCache().contains("\"name\": \"歌 \\\"x\\\"\\\\\""));
    }

    void survivesRestart()
    {
        {
            TuvoCurrPlayListManager list;
            list.insertItem(item(QStringLiteral("3"), QStringLiteral("三"), 1, QStringLiteral("01:02")),
                            QString());
            list.insertItem(item(QStringLiteral("1")), QString());
            list.insertItem(item(QStringLiteral("2")), QStringLiteral("3"));
        }
        TuvoCurrPlayListManager list;
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), QStringLiteral("3,2,1"));
        const PlayListItem three = list.getItem(QStringLiteral("3"));
        QCOMPARE(three.name, QStringLiteral("三"));
        QCOMPARE(three.like, 1);
        QCOMPARE(three.len, QStringLiteral("01:02"));
    }

    void loadCache_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("missing file") << QByteArray() << ""
                                      << "";
        QTest::newRow("not JSON") << QByteArray("{\"arr\": [") << ""
                                  << "";
        QTest::newRow("no arr") << QByteArray("{\"list\": []}") << ""
                                << "";
        QTest::newRow("arr not an array") << QByteArray("{\"arr\": 5}") << ""
                                          << "";
        QTest::newRow("other key order and layout")
            << QByteArray("{\"arr\":[{\"name\":\"n\",\"like\":1,\"len\":\"00:09\",\"id\":\"4\"}]}") << "4"
            << "n";
        QTest::newRow("number id gives an empty id")
            << QByteArray("{\"arr\": [{\"id\": 7, \"name\": \"x\"}]}") << ""
            << "x";
        QTest::newRow("arr given twice: the last list counts")
            << QByteArray("{\"arr\":[{\"id\":\"1\",\"name\":\"a\"}],\"arr\":[{\"id\":\"2\",\"name\":\"b\"}]}")
            << "2"
            << "b";
        QTest::newRow("duplicate ids: the first stays")
            << QByteArray("{\"arr\":[{\"id\":\"1\",\"name\":\"a\"},{\"id\":\"2\",\"name\":\"b\"},"
                          "{\"id\":\"1\",\"name\":\"c\"}]}")
            << "1,2"
            << "a";
    }

    void loadCache()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, ids);
        QFETCH(QString, firstName);
        if (!content.isEmpty()) {
            writeCache(content);
        }
        TuvoCurrPlayListManager list;
        QCOMPARE(list.getIdList().join(QLatin1Char(',')), ids);
        if (!firstName.isEmpty()) {
            QCOMPARE(list.count(), 1 + ids.count(QLatin1Char(',')));
            QCOMPARE(list.getItem(list.getIdList().first()).name, firstName);
        }
        if (content.contains("\"like\":1")) {
            QCOMPARE(list.getItem(QStringLiteral("4")).like, 1);
            QCOMPARE(list.getItem(QStringLiteral("4")).len, QStringLiteral("00:09"));
        }
    }

    // The reader against Qt's: each row's outcome and list as QJsonDocument::fromJson and the
    // client's conversion give them (checked here too), within the reader's bounds: texts cut to 4
    // units, nesting to 512 arrays and objects. A row with a byte bound reads no further.
    void cacheReaderFollowsQt_data()
    {
        using Outcome = PlayListCacheReader::Outcome;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("bound"); // 0: the whole content
        QTest::addColumn<int>("outcome");  // PlayListCacheReader::Outcome
        QTest::addColumn<QString>("entries");
        const auto row = [](const char* name, const QByteArray& content, Outcome outcome, const char* entries,
                            qint64 bound = 0) {
            QTest::newRow(name) << content << bound << int(outcome) << QString::fromUtf8(entries);
        };
        const QByteArray two = "{\"arr\":[{\"id\":\"1\"}],\"arr\":[{\"id\":\"2\"},{\"id\":\"3\"}]}";

        row("an entry's key twice: the last counts",
            "{\"arr\":[{\"id\":\"1\",\"id\":\"2\",\"name\":\"a\",\"name\":\"b\",\"like\":1,\"like\":0,"
            "\"len\":\"x\",\"len\":5}]}",
            Outcome::Read, "2|b||0");
        row("arr twice: the last list counts", two, Outcome::Read, "2|||0,3|||0");
        row("arr twice: the last is no list", "{\"arr\":[{\"id\":\"1\"}],\"arr\":5}", Outcome::Read, "");
        row("arr twice, spelled with escapes", "{\"arr\":[{\"id\":\"1\"}],\"\\u0061\\u0072r\":[{}]}",
            Outcome::Read, "|||0");
        row("arr inside an entry is no list", "{\"arr\":[{\"id\":\"1\",\"x\":{\"arr\":[{\"id\":\"9\"}]}}]}",
            Outcome::Read, "1|||0");
        row("another top key twice", "{\"x\":{\"a\":1},\"x\":[],\"arr\":[{\"id\":\"1\"}]}", Outcome::Read,
            "1|||0");
        const auto ids = [](int count) {
            QByteArray members;
            for (int i = 1; i <= count; ++i) {
                members += (i > 1 ? ",\"id\":\"" : "{\"id\":\"") + QByteArray::number(i) + "\"";
            }
            return "{\"arr\":[" + members + "}]}";
        };
        row("an entry's key 16 times", ids(16), Outcome::Read, "16|||0");
        row("an entry's key 17 times: the last, where Qt's pick varies", ids(17), Outcome::Read, "17|||0");
        row("too deep, then replaced", "{\"arr\":[],\"x\":" + nested(512) + ",\"x\":1}", Outcome::Malformed,
            "");
        row("cut in the second list", two, Outcome::CutAtBound, "2|||0", two.indexOf("{\"id\":\"3"));
        row("cut after the first list", two, Outcome::CutAtBound, "1|||0",
            two.indexOf(",\"arr\":[{\"id\":\"2"));

        row("odd whitespace", " \t\r\n{ \"arr\" :\r\n[ {\"id\"\t:\"1\" ,\n\"like\": 1} ] }\n\t ",
            Outcome::Read, "1|||1");
        row("vertical tab", "{\"arr\":[]}\x0b", Outcome::Malformed, "");
        row("form feed", "\x0c{\"arr\":[]}", Outcome::Malformed, "");
        row("no-break space", "{\"arr\":\xc2\xa0[]}", Outcome::Malformed, "");
        row("a zero byte after the document", QByteArray("{\"arr\":[]}") + '\0', Outcome::Malformed, "");
        row("a zero byte in a text", QByteArray("{\"arr\":[{\"name\":\"a") + '\0' + "b\"}]}", Outcome::Read,
            "|a\\u0000b||0");

        row("byte order mark", "\xef\xbb\xbf{\"arr\":[{\"id\":\"1\"}]}", Outcome::Read, "1|||0");
        row("byte order mark after a blank", " \xef\xbb\xbf{\"arr\":[]}", Outcome::Malformed, "");
        row("byte order mark twice", "\xef\xbb\xbf\xef\xbb\xbf{\"arr\":[]}", Outcome::Malformed, "");
        row("byte order mark alone", "\xef\xbb\xbf", Outcome::Malformed, "");
        row("half a byte order mark", "\xef\xbb{\"arr\":[]}", Outcome::Malformed, "");

        row("UTF-8 name", withName("\xe6\xad\x8c"), Outcome::Read, "1|\\u6b4c||0");
        // Qt keeps a text without escapes as UTF-8, and QString::fromUtf8 drops a mark at its start.
        row("byte order mark starting a text",
            withName("\xef\xbb\xbf"
                     "ab"),
            Outcome::Read, "1|ab||0");
        row("byte order mark starting a text twice", withName("\xef\xbb\xbf\xef\xbb\xbf"), Outcome::Read,
            "1|\\ufeff||0");
        row("byte order mark within a text", withName("a\xef\xbb\xbf"), Outcome::Read, "1|a\\ufeff||0");
        row("byte order mark starting a text with an escape",
            withName("\xef\xbb\xbf"
                     "a\\n"),
            Outcome::Read, "1|\\ufeffa\\u000a||0");
        row("escaped byte order mark", withName("\\ufeffa"), Outcome::Read, "1|\\ufeffa||0");
        row("byte order mark starting a long text",
            withName("\xef\xbb\xbf"
                     "abcdef"),
            Outcome::Read, "1|abcd||0");
        row("byte order mark starting a long text with an escape",
            withName("\xef\xbb\xbf"
                     "abcdef\\n"),
            Outcome::Read, "1|\\ufeffabc||0");
        row("byte order mark moving a pair to the bound",
            withName("\xef\xbb\xbf"
                     "ab\xf0\x9f\x98\x80\\n"),
            Outcome::Read, "1|\\ufeffab\\ud83d\\ude00||0");
        row("byte order mark starting a key",
            "{\"\xef\xbb\xbf"
            "arr\":[{\"id\":\"1\"}]}",
            Outcome::NoList, "");
        row("broken UTF-8", withName("\xc3\x28"), Outcome::Malformed, "");
        row("overlong UTF-8", withName("\xc0\x80"), Outcome::Malformed, "");
        row("UTF-8 surrogate", withName("\xed\xa0\x80"), Outcome::Malformed, "");
        row("UTF-8 past U+10FFFF", withName("\xf4\x90\x80\x80"), Outcome::Malformed, "");
        row("UTF-8 noncharacter", withName("\xef\xbf\xbf"), Outcome::Read, "1|\\uffff||0");
        row("broken UTF-8 in a key", "{\"\xff\":1,\"arr\":[]}", Outcome::Malformed, "");
        row("broken UTF-8 in a skipped text", "{\"x\":[\"\xfe\"],\"arr\":[]}", Outcome::Malformed, "");
        row("escaped byte above ASCII", withName("\\\xc3"), Outcome::Read, "1|\\ud7bf\\udfc3||0");
        row("escaped lead byte of a sequence", withName("\\\xc3\xa9"), Outcome::Malformed, "");
        row("unknown escape", withName("\\q\\/"), Outcome::Read, "1|q/||0");
        row("lone surrogate escape", withName("\\ud800"), Outcome::Read, "1|\\ud800||0");
        row("short \\u escape", withName("\\u00e"), Outcome::Malformed, "");

        row("text cut to its bound", withName("abcdefg"), Outcome::Read, "1|abcd||0");
        row("pair across the bound kept whole", withName("abc\xf0\x9f\x98\x80z"), Outcome::Read,
            "1|abc\\ud83d\\ude00||0");
        row("escaped pair across the bound kept whole", withName("abc\\ud83d\\ude00z"), Outcome::Read,
            "1|abc\\ud83d\\ude00||0");
        row("pair after the bound", withName("abcd\xf0\x9f\x98\x80"), Outcome::Read, "1|abcd||0");
        row("nothing after a unit left out", withName("abc\\ud8e00\\\xc3"), Outcome::Read, "1|abc\\ud8e0||0");
        row("escaped byte across the bound", withName("abc\\\xc3"), Outcome::Read, "1|abc\\ud7bf||0");
        row("number id gives an empty text", "{\"arr\":[{\"id\":7,\"name\":[\"x\"],\"len\":null}]}",
            Outcome::Read, "|||0");
        row("entry that is no object", "{\"arr\":[3,\"x\",null,{\"id\":\"1\"}]}", Outcome::Read,
            "|||0,|||0,|||0,1|||0");

        row("like 1", withLike("1"), Outcome::Read, "1|||1");
        row("like 1.0", withLike("1.0"), Outcome::Read, "1|||1");
        row("like 1e0", withLike("1e0"), Outcome::Read, "1|||1");
        row("like 1.", withLike("1."), Outcome::Read, "1|||1");
        row("like .5", withLike(".5"), Outcome::Read, "1|||0");
        row("like 1.5e3", withLike("1.5e3"), Outcome::Read, "1|||1500");
        row("like -0", withLike("-0"), Outcome::Read, "1|||0");
        row("like int max", withLike("2147483647"), Outcome::Read, "1|||2147483647");
        row("like past int", withLike("2147483648"), Outcome::Read, "1|||0");
        row("like int min as a double", withLike("-2.147483648e9"), Outcome::Read, "1|||-2147483648");
        row("like past int64", withLike("99999999999999999999"), Outcome::Read, "1|||0");
        row("like rounds to 1", withLike("0.99999999999999999999"), Outcome::Read, "1|||1");
        row("like a text", withLike("\"1\""), Outcome::Read, "1|||0");
        row("like true", withLike("true"), Outcome::Read, "1|||0");
        row("like of many zeros", withLike("1." + QByteArray(2000, '0')), Outcome::Read, "1|||1");
        row("like of many digits", withLike("0." + QByteArray(2000, '9')), Outcome::Read, "1|||1");
        row("zero with a huge exponent", withLike("0e999999999999999999999"), Outcome::Read, "1|||0");
        row("number past double", withLike("1e400"), Outcome::Malformed, "");
        row("long number past double", withLike("1" + QByteArray(400, '0')), Outcome::Malformed, "");
        row("number below double", withLike("1e-400"), Outcome::Malformed, "");
        row("long number below double", withLike("0." + QByteArray(400, '0') + "1"), Outcome::Malformed, "");
        row("least double", withLike("4.9e-324"), Outcome::Read, "1|||0");
        row("number past double in a skipped value", "{\"x\":[-1e309],\"arr\":[]}", Outcome::Malformed, "");
        row("minus alone", withLike("-"), Outcome::Malformed, "");
        row("exponent without digits", withLike("1e+"), Outcome::Malformed, "");
        row("point alone", withLike("."), Outcome::Malformed, "");
        row("leading zero", withLike("01"), Outcome::Malformed, "");
        row("plus sign", withLike("+1"), Outcome::Malformed, "");

        row("512 levels", "{\"arr\":[],\"x\":" + nested(511) + "}", Outcome::Read, "");
        row("512 levels and a value in them", "{\"arr\":[],\"x\":" + nested(511, "1") + "}", Outcome::Read,
            "");
        row("513 levels", "{\"arr\":[],\"x\":" + nested(512) + "}", Outcome::Malformed, "");
        row("512 levels in an entry", "{\"arr\":[{\"id\":\"1\",\"x\":" + nested(508, "{}") + "}]}",
            Outcome::Read, "1|||0");
        row("513 levels in an entry", "{\"arr\":[{\"id\":\"1\",\"x\":" + nested(509, "{}") + "}]}",
            Outcome::Malformed, "");
        row("512 levels of a top array", nested(512), Outcome::NoList, "");
        row("513 levels of a top array", nested(513), Outcome::Malformed, "");
        row("past Qt's own nesting", nested(1025), Outcome::Malformed, "");

        row("empty file", "", Outcome::Malformed, "");
        row("cut in a text", "{\"arr\":[{\"id\":\"1", Outcome::Malformed, "");
        row("cut in a number", "{\"arr\":[{\"like\":1", Outcome::Malformed, "");
        row("cut in a literal", "{\"arr\":[tru", Outcome::Malformed, "");
        row("cut before the end", "{\"arr\":[{\"id\":\"1\"}]", Outcome::Malformed, "");
        row("a second document", "{\"arr\":[]}{}", Outcome::Malformed, "");
        row("a comma before the end", "{\"arr\":[{\"id\":\"1\"},]}", Outcome::Malformed, "");
        row("top array", "[{\"id\":\"1\"}]", Outcome::NoList, "");
        row("no arr", "{\"list\":[{\"id\":\"1\"}]}", Outcome::NoList, "");
        row("top text", "\"arr\"", Outcome::Malformed, "");
    }

    void cacheReaderFollowsQt()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, bound);
        QFETCH(int, outcome);
        QFETCH(QString, entries);
        const int mostChars = 4;
        QByteArray bytes = content;
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVector<PlayListItem> read;
        const PlayListCacheReader::Result result = PlayListCacheReader::read(
            &file, bound > 0 ? bound : content.size(), mostChars, [&read] { read.clear(); },
            [&read](const PlayListItem& entry) {
                read.append(entry);
                return true;
            });
        QCOMPARE(int(result.outcome), outcome);
        if (outcome != int(PlayListCacheReader::Outcome::Malformed)) { // else nothing counts
            QCOMPARE(shownEntries(read), entries);
            QCOMPARE(result.entries, qint64(read.size()));
        }
        if (bound == 0) {
            const CacheByQtReader qt = CacheByQtReader::read(content, mostChars);
            QCOMPARE(int(qt.outcome), outcome);
            if (qt.lastKeyWins) { // else Qt's pick of a key given twice follows no rule
                QCOMPARE(shownEntries(qt.entries), entries);
            }
        }
    }

    // The list given last is the one kept, and the file is written again without the other.
    void listGivenTwiceIsWrittenOnce()
    {
        writeCache("{\"arr\":[{\"id\":\"1\",\"name\":\"a\"}],\"arr\":[{\"id\":\"2\",\"name\":\"b\"}]}");
        {
            TuvoCurrPlayListManager list;
            QCOMPARE(list.getIdList(), QStringList{QStringLiteral("2")});
            QCOMPARE(list.getItem(QStringLiteral("2")).name, QStringLiteral("b"));
        }
        const QByteArray written = readCache();
        QCOMPARE(written.count("\"arr\""), 1);
        QCOMPARE(written.count("\"id\""), 1);
        QVERIFY(written.contains("\"id\": \"2\""));
    }

    void failedWriteKeepsTheOldFile()
    {
        const QByteArray before = bigList(50);
        writeCache(before);
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("insert-too-big")}, 60000);
        QVERIFY(child.exitedNormally());
        QCOMPARE(readCache(), before);
    }

    void killedWriterLeavesAWholeFile()
    {
        writeCache(bigList(10000));
        QProcess* child =
            startChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("insert-forever")});
        QVERIFY(waitForChildError(child, "writing", 60000));
        QTest::qWait(300); // many whole rewrites of the file, one of them under way now
        ::kill(pid_t(child->processId()), SIGKILL);
        child->waitForFinished(10000);
        stopChild(child);
        TuvoCurrPlayListManager list;
        QVERIFY2(list.count() == 10000 || list.count() == 10001, qPrintable(QString::number(list.count())));
        QCOMPARE(list.getIdList().mid(0, 3).join(QLatin1Char(',')), QStringLiteral("1,2,3"));
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestTuvoCurrPlayListManager, QCoreApplication, childMain)
#include "tst_TuvoCurrPlayListManager.moc"
