#include "media/PlayListCacheReader.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
const int kChunkBytes = 64 * 1024;
const int kMostDepth = 512;
// Enough for every key an entry has: a longer one is none of them.
const int kKeyChars = 4;
// Significant digits a number keeps: more than QByteArray::toDouble looks at (it rounds as if the
// rest were one nonzero digit, which is what is kept of them here).
const int kMostDigits = 800;
// Plain integers up to this many digits are read exactly; longer ones are beyond int anyway.
const int kMostExactDigits = 18;
// Decimal exponents beyond this give infinity or zero whatever the digits.
const qint64 kMostExponent = 100000;

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Where Qt's reader takes a number: ".5" too.
bool startsNumber(int c)
{
    return c == '-' || c == '.' || isDigit(c);
}

int hexValue(int c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A text kept to its first units: past the bound only the second half of a pair that the bound
// would split, and nothing after a unit that was left out. Qt's reader keeps a text without escapes
// as UTF-8, and QString::fromUtf8 drops a byte order mark at its start: such a mark counts only once
// an escape follows.
class KeptText
{
public:
    KeptText(QString* text, int most) : _text(text), _most(most) { _text->clear(); }

    // A character as Qt's reader stores it: above 0xffff, as the two units QChar's formulas give.
    void add(uint code, bool escaped)
    {
        const bool first = _text->isEmpty() && !_markHeld && !_full;
        if (first && !escaped && code == 0xfeff) {
            _markHeld = true;
            return;
        }
        if (escaped && _markHeld) {
            _markHeld = false;
            putMarkFirst();
        }
        if (code > 0xffff) {
            addUnit(QChar::highSurrogate(code));
            addUnit(QChar::lowSurrogate(code));
        } else {
            addUnit(ushort(code));
        }
    }

private:
    static bool endsPair(QChar last, ushort unit)
    {
        return last.isHighSurrogate() && QChar::isLowSurrogate(unit);
    }

    void addUnit(ushort unit)
    {
        const int size = _text->size();
        _full =
            _full || size > _most || (size == _most && !(size > 0 && endsPair(_text->at(size - 1), unit)));
        if (!_full) {
            _text->append(QChar(unit));
        }
    }

    // What was kept comes one unit later: cut again where the bound now falls.
    void putMarkFirst()
    {
        _text->prepend(QChar(0xfeff));
        if (_text->size() > _most) {
            const int size =
                _most > 0 && endsPair(_text->at(_most - 1), _text->at(_most).unicode()) ? _most + 1 : _most;
            _full = _full || size < _text->size();
            _text->truncate(size);
        }
    }

    QString* _text;
    int _most;
    bool _markHeld = false;
    bool _full = false;
};

// A member's key, as far as it can be one of an entry's: ASCII, a few characters. No allocation:
// a file may hold millions of them.
class Key
{
public:
    void add(uint code)
    {
        if (code < 0x80 && _size < kKeyChars) {
            _text[_size++] = char(code);
        } else {
            _other = true;
        }
    }
    bool is(const char* word) const
    {
        return !_other && std::strlen(word) == size_t(_size) && std::memcmp(word, _text, size_t(_size)) == 0;
    }

private:
    char _text[kKeyChars] = {};
    int _size = 0;
    bool _other = false;
};

// The file's bytes, a chunk at a time, up to the bound.
class ByteStream
{
public:
    ByteStream(QIODevice* device, qint64 mostBytes) : _device(device), _left(mostBytes) {}

    // The next byte, -1 at the end; what a chunk holds is read inline, the next chunk is not.
    int peek() { return _pos < _size ? uchar(_data[_pos]) : nextChunk(); }
    int get() { return _pos < _size ? uchar(_data[_pos++]) : (nextChunk() < 0 ? -1 : uchar(_data[_pos++])); }
    // The bound was reached and the file goes on.
    bool cut() const { return _cut; }

private:
    Q_NEVER_INLINE int nextChunk() { return fill() ? uchar(_data[_pos]) : -1; }

    bool fill()
    {
        if (_done) {
            return false;
        }
        if (_left <= 0) {
            _done = true;
            char next = 0;
            _cut = _device->peek(&next, 1) == 1;
            return false;
        }
        _chunk.resize(int(qMin<qint64>(kChunkBytes, _left)));
        const qint64 got = _device->read(_chunk.data(), _chunk.size());
        if (got <= 0) {
            _done = true;
            return false;
        }
        _data = _chunk.constData();
        _size = int(got);
        _pos = 0;
        _left -= got;
        return true;
    }

    QIODevice* _device;
    qint64 _left;
    QByteArray _chunk;
    const char* _data = nullptr;
    int _pos = 0;
    int _size = 0;
    bool _done = false;
    bool _cut = false;
};

// Recursive descent over the stream; each step returns false once the text is found not to be
// JSON (or ends early).
class Parser
{
public:
    Parser(ByteStream* stream, int mostChars, const PlayListCacheReader::Begin& begin,
           const PlayListCacheReader::Take& take)
        : _s(stream), _mostChars(mostChars), _begin(begin), _take(take)
    {}

    PlayListCacheReader::Result run()
    {
        bool ok = byteOrderMark();
        space();
        bool hasList = false;
        if (ok && _s->peek() == '{') {
            ok = members(1, [this, &hasList](const Key& key, int depth) {
                if (!key.is("arr")) {
                    return value(depth);
                }
                // As in Qt's reader, a key given twice counts with its last value.
                hasList = true;
                _entries = 0;
                _wanting = true;
                _begin();
                return list(depth);
            });
        } else {
            ok = ok && _s->peek() == '[' && value(1);
        }
        if (ok) {
            space();
            ok = _s->get() < 0; // nothing but blanks after the document
        }
        PlayListCacheReader::Result result;
        result.entries = _entries;
        if (_s->cut()) {
            result.outcome = PlayListCacheReader::Outcome::CutAtBound;
        } else if (!ok) {
            result.outcome = PlayListCacheReader::Outcome::Malformed;
        } else {
            result.outcome =
                hasList ? PlayListCacheReader::Outcome::Read : PlayListCacheReader::Outcome::NoList;
        }
        return result;
    }

private:
    bool byteOrderMark()
    {
        if (_s->peek() != 0xef) {
            return true;
        }
        _s->get();
        return _s->get() == 0xbb && _s->get() == 0xbf;
    }

    void space()
    {
        for (int c = _s->peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = _s->peek()) {
            _s->get();
        }
    }

    // The list's value: an array of entries, or anything else (an empty list).
    bool list(int depth)
    {
        if (_s->peek() != '[') {
            return value(depth);
        }
        return elements(depth, [this](int elementDepth) {
            PlayListItem item;
            const bool wanted = _wanting;
            if (!entry(elementDepth, wanted ? &item : nullptr)) {
                return false;
            }
            ++_entries;
            if (wanted) {
                _wanting = _take(item);
            }
            return true;
        });
    }

    // An entry into item (nullptr: stepped over). A value that is not an object is an empty entry;
    // a key given twice counts with its last value.
    bool entry(int depth, PlayListItem* item)
    {
        if (!item || _s->peek() != '{') {
            return value(depth);
        }
        return members(depth, [this, item](const Key& key, int valueDepth) {
            QString* text = nullptr;
            if (key.is("id")) {
                text = &item->id;
            } else if (key.is("name")) {
                text = &item->name;
            } else if (key.is("len")) {
                text = &item->len;
            } else if (key.is("like")) {
                const int c = _s->peek();
                item->like = 0;
                return startsNumber(c) ? number(&item->like) : value(valueDepth);
            }
            if (!text) {
                return value(valueDepth);
            }
            KeptText kept(text, _mostChars);
            return _s->peek() == '"' ? string([&kept](uint code, bool escaped) { kept.add(code, escaped); })
                                     : value(valueDepth);
        });
    }

    // Any value, stepped over; depth is what an array or object there would have (a plain value
    // adds no level, as in Qt's reader).
    bool value(int depth)
    {
        const int c = _s->peek();
        switch (c) {
        case '{':
            return members(depth, [this](const Key&, int valueDepth) { return value(valueDepth); });
        case '[':
            return elements(depth, [this](int elementDepth) { return value(elementDepth); });
        case '"':
            return string([](uint, bool) {});
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            if (startsNumber(c)) {
                int ignored = 0;
                return number(&ignored);
            }
            return false;
        }
    }

    // An object, each member's key (its first characters) and value given to onMember, which reads
    // the value.
    template <typename OnMember> bool members(int depth, OnMember onMember)
    {
        return sequence(depth, '}', [this, depth, &onMember] {
            Key key;
            if (_s->peek() != '"' || !string([&key](uint code, bool) { key.add(code); })) {
                return false;
            }
            space();
            if (_s->get() != ':') {
                return false;
            }
            space();
            return onMember(key, depth + 1);
        });
    }

    // An array, each element read by onElement.
    template <typename OnElement> bool elements(int depth, OnElement onElement)
    {
        return sequence(depth, ']', [depth, &onElement] { return onElement(depth + 1); });
    }

    // The items of an object or array, each read by onItem, separated by commas, up to close.
    template <typename OnItem> bool sequence(int depth, char close, OnItem onItem)
    {
        if (depth > kMostDepth) {
            return false;
        }
        _s->get(); // the opening bracket
        space();
        if (_s->peek() == close) {
            _s->get();
            return true;
        }
        for (;;) {
            space();
            if (!onItem()) {
                return false;
            }
            space();
            const int c = _s->get();
            if (c == close) {
                return true;
            }
            if (c != ',') {
                return false;
            }
        }
    }

    // A string, each of its characters given to keep, and whether it was written as an escape.
    template <typename Keep> bool string(Keep keep)
    {
        if (_s->get() != '"') {
            return false;
        }
        for (;;) {
            const int c = _s->get();
            uint code = 0;
            if (c < 0) {
                return false;
            }
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (!escape(&code)) {
                    return false;
                }
            } else if (c < 0x80) {
                code = uint(c);
            } else if (!utf8(c, &code)) {
                return false;
            }
            keep(code, c == '\\');
        }
    }

    // After a backslash. As Qt's reader does, an unknown escape stands for its character.
    bool escape(uint* code)
    {
        const int c = _s->get();
        switch (c) {
        case 'b':
            *code = 0x8;
            return true;
        case 'f':
            *code = 0xc;
            return true;
        case 'n':
            *code = 0xa;
            return true;
        case 'r':
            *code = 0xd;
            return true;
        case 't':
            *code = 0x9;
            return true;
        case 'u':
            *code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(_s->get());
                if (digit < 0) {
                    return false;
                }
                *code = *code * 16 + uint(digit);
            }
            return true;
        default:
            if (c < 0) {
                return false;
            }
            // A byte above ASCII stands alone there, as in Qt's reader, which takes it as a signed
            // char: what follows it is read afresh (the rest of a UTF-8 sequence is then not UTF-8).
            *code = c < 0x80 ? uint(c) : 0xffffff00u | uint(c);
            return true;
        }
    }

    // The rest of a UTF-8 sequence after its lead byte: only the shortest form of a code point
    // outside the surrogates.
    bool utf8(int lead, uint* code)
    {
        int more = 0;
        uint least = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
            least = 0x80;
            *code = uint(lead & 0x1f);
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            least = 0x800;
            *code = uint(lead & 0x0f);
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            least = 0x10000;
            *code = uint(lead & 0x07);
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i) {
            const int c = _s->get();
            if (c < 0x80 || c > 0xbf) {
                return false;
            }
            *code = (*code << 6) | uint(c & 0x3f);
        }
        return *code >= least && *code <= 0x10ffff && (*code < 0xd800 || *code > 0xdfff);
    }

    bool literal(const char* word)
    {
        for (const char* c = word; *c; ++c) {
            if (_s->get() != uchar(*c)) {
                return false;
            }
        }
        return true;
    }

    // A number as Qt's reader takes it: valid when QByteArray::toDouble takes its text (a plain
    // integer always), and asInt gets it as QJsonValue::toInt does: a whole number within int
    // range, else 0. A text of any length costs a few bytes: plain integers, the usual kind, are
    // read without an allocation, and other forms keep the digits that decide their value.
    bool number(int* asInt)
    {
        // Written as "-0.DIGITS" and "eEXPONENT": the value is 0.DIGITS times ten to EXPONENT.
        char text[kMostDigits + 32];
        int size = 0;
        if (_s->peek() == '-') {
            _s->get();
            text[size++] = '-';
        }
        text[size++] = '0';
        text[size++] = '.';
        const int first = size;
        bool rest = false; // a nonzero digit past the kept ones
        qint64 point = 0;  // where the decimal point is, from the first kept digit
        int mantissaDigits = 0;
        qint64 integer = 0; // a plain integer's value, while it is short enough to be exact
        const auto digit = [&](bool fraction) {
            const char c = char(_s->get());
            if (++mantissaDigits <= kMostExactDigits) {
                integer = integer * 10 + (c - '0');
            }
            if (size == first && c == '0') {
                point -= fraction ? 1 : 0;
                return;
            }
            if (size - first < kMostDigits) {
                text[size++] = c;
            } else {
                rest = rest || c != '0';
            }
            point += fraction ? 0 : 1;
        };
        if (_s->peek() == '0') {
            digit(false);
        } else {
            while (isDigit(_s->peek())) {
                digit(false);
            }
        }
        const bool negative = text[0] == '-';
        const int c = _s->peek();
        if (c != '.' && c != 'e' && c != 'E' && mantissaDigits > 0 && mantissaDigits <= kMostExactDigits) {
            const qint64 read = negative ? -integer : integer;
            *asInt = read >= INT_MIN && read <= INT_MAX ? int(read) : 0;
            return true;
        }
        if (c == '.') {
            _s->get();
            while (isDigit(_s->peek())) {
                digit(true);
            }
        }
        qint64 exponent = 0;
        bool exponentDigits = true;
        if (_s->peek() == 'e' || _s->peek() == 'E') {
            _s->get();
            bool minus = false;
            if (_s->peek() == '-' || _s->peek() == '+') {
                minus = _s->get() == '-';
            }
            exponentDigits = false;
            while (isDigit(_s->peek())) {
                exponentDigits = true;
                // Held far past any exponent that counts, never past qint64.
                exponent = qMin(exponent * 10 + (_s->get() - '0'), kMostExponent * kMostExponent);
            }
            exponent = minus ? -exponent : exponent;
        }
        if (mantissaDigits == 0 || !exponentDigits) {
            return false;
        }
        if (rest) {
            text[size++] = '1';
        }
        while (!rest && size > first && text[size - 1] == '0') {
            --size;
        }
        if (size == first) {
            *asInt = 0; // zero, whatever its exponent
            return true;
        }
        const qint64 total = qBound(-kMostExponent, point + exponent, kMostExponent);
        size +=
            std::snprintf(text + size, sizeof(text) - size_t(size), "e%lld", static_cast<long long>(total));
        bool ok = false;
        const double read = QByteArray::fromRawData(text, size).toDouble(&ok);
        if (!ok) {
            return false;
        }
        const bool whole = std::floor(read) == read && read >= INT_MIN && read <= INT_MAX;
        *asInt = whole ? int(read) : 0;
        return true;
    }

    ByteStream* _s;
    const int _mostChars;
    const PlayListCacheReader::Begin& _begin;
    const PlayListCacheReader::Take& _take;
    bool _wanting = true;
    qint64 _entries = 0;
};
} // namespace

PlayListCacheReader::Result PlayListCacheReader::read(QIODevice* file, qint64 mostBytes, int mostChars,
                                                      const Begin& begin, const Take& take)
{
    ByteStream stream(file, mostBytes);
    return Parser(&stream, mostChars, begin, take).run();
}
