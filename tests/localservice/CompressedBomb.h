#pragma once

#include <QByteArray>
#include <QtGlobal>

// A coded body that inflates to far more than it is: a block of zeros compressed once, with a full
// flush after it, so that the same compressed bytes stand for every further block. The stream is
// made of head() (the coding's header and the first block), units() times unit() (kUnitBlocks
// blocks each) and tail() (the end and the checksums of the whole), and is a valid gzip ("gzip") or
// zlib ("deflate") stream of inflatedBytes() zeros. Serving it costs a few KiB of memory, whatever
// it inflates to: about 10 MB on the wire stand for about 10 GiB.
class CompressedBomb
{
public:
    static constexpr qint64 kBlockBytes = 1024 * 1024;
    static constexpr int kUnitBlocks = 64;

    // coding: "gzip" or "deflate" (anything else is taken as gzip). At least one block.
    CompressedBomb(const QByteArray& coding, qint64 inflatedBytes);

    QByteArray head() const { return _head; }
    QByteArray unit() const { return _unit; }
    qint64 units() const { return _units; }
    QByteArray tail() const { return _tail; }
    qint64 wireBytes() const;
    qint64 inflatedBytes() const;

private:
    QByteArray _head;
    QByteArray _unit;
    qint64 _units = 0;
    QByteArray _tail;
};
