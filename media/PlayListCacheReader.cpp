#include "media/PlayListCacheReader.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <climits>
#include <cmath>

namespace {
const int kChunkBytes = 64 * 1024;
const int kMostDepth = 512;
// Enough for every key an entry has: a longer one is none of them.
const int kKeyChars = 8;
// A number text longer than this is no like flag.
const int kMostNumberChars = 64;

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

void appendCode(QString* out, uint code)
{
    if (code > 0xffff) {
        out->append(QChar(QChar::highSurrogate(code)));
        out->append(QChar(QChar::lowSurrogate(code)));
    } else {
        out->append(QChar(ushort(code)));
    }
}

// The file's bytes, a chunk at a time, up to the bound.
class ByteStream
{
public:
    ByteStream(QIODevice* device, qint64 mostBytes) : _device(device), _left(mostBytes) {}

    int peek()
    {
        if (_pos == _size && !fill()) {
            return -1;
        }
        return uchar(_chunk.at(_pos));
    }
    int get()
    {
        const int c = peek();
        if (c >= 0) {
            ++_pos;
        }
        return c;
    }
    // The bound was reached and the file goes on.
    bool cut() const { return _cut; }

private:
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
        _size = int(got);
        _pos = 0;
        _left -= got;
        return true;
    }

    QIODevice* _device;
    qint64 _left;
    QByteArray _chunk;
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
    Parser(ByteStream* stream, int mostChars, const PlayListCacheReader::Take& take)
        : _s(stream), _mostChars(mostChars), _take(take)
    {}

    PlayListCacheReader::Result run()
    {
        bool ok = byteOrderMark();
        space();
        bool hasList = false;
        if (ok && _s->peek() == '{') {
            ok = members(1, [this, &hasList](const QString& key, int depth) {
                if (key != QLatin1String("arr") || hasList) {
                    return value(depth);
                }
                hasList = true;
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
        return members(depth, [this, item](const QString& key, int valueDepth) {
            QString* text = nullptr;
            if (key == QLatin1String("id")) {
                text = &item->id;
            } else if (key == QLatin1String("name")) {
                text = &item->name;
            } else if (key == QLatin1String("len")) {
                text = &item->len;
            } else if (key == QLatin1String("like")) {
                const int c = _s->peek();
                item->like = 0;
                return startsNumber(c) ? number(&item->like) : value(valueDepth);
            }
            if (!text) {
                return value(valueDepth);
            }
            text->clear();
            return _s->peek() == '"' ? string(text, _mostChars) : value(valueDepth);
        });
    }

    // Any value, stepped over.
    bool value(int depth)
    {
        if (depth > kMostDepth) {
            return false;
        }
        const int c = _s->peek();
        switch (c) {
        case '{':
            return members(depth, [this](const QString&, int valueDepth) { return value(valueDepth); });
        case '[':
            return elements(depth, [this](int elementDepth) { return value(elementDepth); });
        case '"':
            return string(nullptr, 0);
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
            QString key;
            if (_s->peek() != '"' || !string(&key, kKeyChars)) {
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

    // A string; its first most UTF-16 units go to out (nullptr: none kept).
    bool string(QString* out, int most)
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
            if (out && out->size() < most) {
                appendCode(out, code);
            }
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
            // A byte above ASCII stands alone there, as in Qt's reader: what follows it is read
            // afresh (the rest of a UTF-8 sequence is then not UTF-8).
            *code = c < 0x80 ? uint(c) : uint(QChar::ReplacementCharacter);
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

    // A number as Qt's reader takes it; asInt gets it when it is a whole number within int range,
    // else 0.
    bool number(int* asInt)
    {
        QByteArray text;
        bool tooLong = false;
        const auto take = [&] {
            const int c = _s->get();
            if (text.size() < kMostNumberChars) {
                text.append(char(c));
            } else {
                tooLong = true;
            }
        };
        const auto digits = [&] {
            while (isDigit(_s->peek())) {
                take();
            }
        };
        if (_s->peek() == '-') {
            take();
        }
        if (_s->peek() == '0') {
            take();
        } else {
            digits();
        }
        if (_s->peek() == '.') {
            take();
            digits();
        }
        if (_s->peek() == 'e' || _s->peek() == 'E') {
            take();
            if (_s->peek() == '-' || _s->peek() == '+') {
                take();
            }
            digits();
        }
        if (tooLong) {
            *asInt = 0;
            return true;
        }
        bool ok = false;
        const double read = text.toDouble(&ok);
        if (!ok) {
            return false;
        }
        const bool whole = std::floor(read) == read && read >= INT_MIN && read <= INT_MAX;
        *asInt = whole ? int(read) : 0;
        return true;
    }

    ByteStream* _s;
    const int _mostChars;
    const PlayListCacheReader::Take& _take;
    bool _wanting = true;
    qint64 _entries = 0;
};
} // namespace

PlayListCacheReader::Result PlayListCacheReader::read(QIODevice* file, qint64 mostBytes, int mostChars,
                                                      const Take& take)
{
    ByteStream stream(file, mostBytes);
    return Parser(&stream, mostChars, take).run();
}
