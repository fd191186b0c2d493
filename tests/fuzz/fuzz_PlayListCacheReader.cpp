// libFuzzer target: any catch.dat is read without a crash, a hang or a read past what it was
// given; no text keeps more than its bound; and a read cut short at a bound gives a prefix of the
// entries that the whole read gives for the same list.
#include "media/PlayListCacheReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const int kMostChars = 16;

// The entries of the last list read, and how many lists began.
QVector<PlayListItem> entriesOf(const QByteArray& bytes, qint64 mostBytes,
                                PlayListCacheReader::Outcome* outcome, int* lists)
{
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    QVector<PlayListItem> entries;
    *lists = 0;
    const auto begin = [&entries, lists] {
        entries.clear();
        ++*lists;
    };
    const PlayListCacheReader::Result result =
        PlayListCacheReader::read(&file, mostBytes, kMostChars, begin, [&entries](const PlayListItem& entry) {
            for (const QString* text : {&entry.id, &entry.name, &entry.len}) {
                if (text->size() > kMostChars + 1) {
                    abort();
                }
            }
            entries.append(entry);
            return entries.size() < 50;
        });
    if (result.entries < entries.size()) {
        abort();
    }
    *outcome = result.outcome;
    return entries;
}

bool sameEntry(const PlayListItem& a, const PlayListItem& b)
{
    return a.id == b.id && a.name == b.name && a.len == b.len && a.like == b.like;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    PlayListCacheReader::Outcome whole = PlayListCacheReader::Outcome::NoList;
    int wholeLists = 0;
    const QVector<PlayListItem> all = entriesOf(bytes, bytes.size(), &whole, &wholeLists);
    if (whole == PlayListCacheReader::Outcome::CutAtBound) {
        abort(); // nothing lies past the whole input
    }
    PlayListCacheReader::Outcome cut = PlayListCacheReader::Outcome::NoList;
    int partLists = 0;
    const QVector<PlayListItem> part = entriesOf(bytes, bytes.size() / 2, &cut, &partLists);
    if (whole == PlayListCacheReader::Outcome::Read && cut == PlayListCacheReader::Outcome::CutAtBound &&
        partLists == wholeLists) {
        if (part.size() > all.size()) {
            abort();
        }
        for (int i = 0; i < part.size(); ++i) {
            if (!sameEntry(part.at(i), all.at(i))) {
                abort();
            }
        }
    }
    return 0;
}
