#pragma once

#include "media/PlayListItem.h"

#include <QtGlobal>
#include <functional>

class QIODevice;

// Reads the play list's cache file as a stream of entries, so that a file costs what is kept of it,
// not what it holds: bytes are read a chunk at a time up to a bound, each text keeps its first
// characters up to a bound, and whatever else the file holds is stepped over as it is read. The
// JSON rules are those of Qt's reader (any key order and layout, a missing key gives an empty
// text, a key given twice counts with its last value), with nesting limited to 512 arrays and
// objects. No Qt objects; any thread.
class PlayListCacheReader
{
public:
    enum class Outcome
    {
        NoList,     // a whole, valid document without a list: nothing to change
        Read,       // a whole, valid document with its list ("arr")
        Malformed,  // not JSON within the bytes read: nothing counts
        CutAtBound, // the file goes on past the bound: the entries read before it count
    };

    struct Result
    {
        Outcome outcome = Outcome::NoList;
        qint64 entries = 0; // entries in the (last) list as far as it was read, taken or not
    };

    // A list begins, its entries follow: a list given again ("arr" twice) replaces what the one
    // before it gave.
    using Begin = std::function<void()>;
    // Takes one entry; false when no more are wanted from this list (the rest is stepped over).
    using Take = std::function<bool(const PlayListItem& entry)>;

    // Reads at most mostBytes of file; each text of an entry keeps its first mostChars UTF-16
    // units, and the second half of a pair that the bound would split.
    static Result read(QIODevice* file, qint64 mostBytes, int mostChars, const Begin& begin,
                       const Take& take);
};
