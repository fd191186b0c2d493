// libFuzzer target: any catch.dat is read without a crash, a hang or a read past what it was
// given; read whole, it gives what Qt's reader and the client's conversion give (the same outcome,
// the same list, each text cut to its bound); and a read cut short at a bound gives a prefix of
// what the whole read gives for the list it was in.
#include "CacheByQtReader.h"
#include "FuzzSupport.h"
#include "media/PlayListCacheReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QVector>
#include <cstddef>
#include <cstdint>

namespace {
using fuzz::check;
using Outcome = PlayListCacheReader::Outcome;

const int kMostChars = 16;
// Entries taken from a list; the rest is stepped over.
const int kMostTaken = 50;

struct Reading
{
    PlayListCacheReader::Result result;
    QVector<QVector<PlayListItem>> lists; // what each list gave, a later one replacing it
};

Reading readWithin(const QByteArray& bytes, qint64 mostBytes)
{
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    Reading reading;
    reading.result = PlayListCacheReader::read(
        &file, mostBytes, kMostChars, [&reading] { reading.lists.append(QVector<PlayListItem>()); },
        [&reading](const PlayListItem& entry) {
            check(!reading.lists.isEmpty());
            reading.lists.last().append(entry);
            return reading.lists.last().size() < kMostTaken;
        });
    check(reading.lists.isEmpty() || reading.result.entries >= reading.lists.last().size());
    return reading;
}

bool sameEntry(const PlayListItem& a, const PlayListItem& b)
{
    return a.id == b.id && a.name == b.name && a.len == b.len && a.like == b.like;
}

// The first entries of all, as many as part has.
bool startsWith(const QVector<PlayListItem>& all, const QVector<PlayListItem>& part)
{
    if (part.size() > all.size()) {
        return false;
    }
    for (int i = 0; i < part.size(); ++i) {
        if (!sameEntry(part.at(i), all.at(i))) {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const Reading whole = readWithin(bytes, bytes.size());
    check(whole.result.outcome != Outcome::CutAtBound); // nothing lies past the whole input

    const CacheByQtReader qt = CacheByQtReader::read(bytes, kMostChars);
    check(whole.result.outcome == qt.outcome);
    check(qt.outcome == Outcome::Malformed || whole.lists.isEmpty() == (qt.outcome == Outcome::NoList));
    // Where Qt's pick of a key given twice is not the last one, only the outcome is Qt's.
    if (qt.outcome == Outcome::Read && qt.lastKeyWins) {
        const QVector<PlayListItem>& taken = whole.lists.last();
        check(whole.result.entries == qt.entries.size());
        check(taken.size() == qMin(kMostTaken, qt.entries.size()));
        check(startsWith(qt.entries, taken));
    }

    const Reading part = readWithin(bytes, bytes.size() / 2);
    if (whole.result.outcome == Outcome::Read && part.result.outcome == Outcome::CutAtBound &&
        !part.lists.isEmpty()) {
        const int list = part.lists.size() - 1;
        check(list < whole.lists.size());
        check(startsWith(whole.lists.at(list), part.lists.last()));
    }
    return 0;
}
