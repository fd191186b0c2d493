#include "core/LogText.h"

#include <QStringView>
#include <QUrl>
#include <algorithm>

namespace LogText {

namespace {
bool hidesOrBreaks(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}
bool isSchemeCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Where the address of the "://" at colon begins, not before from: the first letter of the scheme
// characters in front of it; -1 when they hold none.
int addressStart(const QString& text, int colon, int from)
{
    int start = colon;
    while (start > from && isSchemeCharacter(text.at(start - 1))) {
        --start;
    }
    while (start < colon && !text.at(start).isLetter()) {
        ++start;
    }
    return start < colon ? start : -1;
}

// Where the next "://" begins, from on, or -1: a plain loop, cheaper than a general search for a
// needle this short in a line this short.
constexpr int kSchemeMarkSize = 3;
int schemeMark(const QString& text, int from)
{
    for (int i = from; i + kSchemeMarkSize <= text.size(); ++i) {
        if (text.at(i) == QLatin1Char(':') && text.at(i + 1) == QLatin1Char('/') &&
            text.at(i + 2) == QLatin1Char('/')) {
            return i;
        }
    }
    return -1;
}

// What ends an address for a log reader once the text is written as JSON, which escapes line
// breaks and controls: a space, a quote or an angle bracket. Anything else goes to the address rule.
bool endsAddress(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
           c == QLatin1Char('<') || c == QLatin1Char('>');
}
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHostCharacter(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.');
}

bool isUserCharacter(QChar c)
{
    return isHostCharacter(c) || QStringView(u"_~!$&'()*+,;=:%").contains(c);
}

// What a bare address cannot begin right after: a character that would make it part of a word,
// a number, another address or its user.
bool continuesAddress(QChar c)
{
    return isHostCharacter(c) || QStringView(u"_~%@:/+").contains(c);
}

bool endsBareAddress(QChar c)
{
    return endsAddress(c) || c.isSpace();
}

// A host as an address names it: "localhost", four dotted decimal bytes, a bracketed IPv6
// address, or a dotted name whose last label is two letters or more.
bool isHost(QStringView host)
{
    if (host.size() > 255 || host.isEmpty()) {
        return false;
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (host.startsWith(QLatin1Char('['))) {
        for (QChar c : host.mid(1, host.size() - 2)) {
            if (!isAsciiDigit(c) && !QStringView(u"abcdefABCDEF:.").contains(c)) {
                return false;
            }
        }
        return host.size() > 3 && host.endsWith(QLatin1Char(']')) && host.contains(QLatin1Char(':'));
    }
    // Label by label, without a list of them: every word of a logged line may come here.
    int labels = 0;
    bool numeric = true;
    bool bytes = true; // every label a decimal byte, as in an IPv4 address
    QStringView last;
    for (int start = 0, end = 0; end <= host.size(); ++end) {
        if (end < host.size() && host.at(end) != QLatin1Char('.')) {
            continue;
        }
        last = host.mid(start, end - start);
        if (last.isEmpty() || last.size() > 63 || last.startsWith(QLatin1Char('-')) ||
            last.endsWith(QLatin1Char('-'))) {
            return false;
        }
        const bool digits = std::all_of(last.begin(), last.end(), isAsciiDigit);
        numeric = numeric && digits;
        bytes = bytes && digits && last.size() <= 3 && last.toInt() <= 255;
        ++labels;
        start = end + 1;
    }
    if (labels < 2) {
        return false;
    }
    if (numeric) {
        return labels == 4 && bytes;
    }
    return last.size() >= 2 && std::all_of(last.begin(), last.end(), isAsciiLetter);
}

// The address without a scheme at start, as a browser shows a page's address for its title:
// [user@]host[:port][/path][?query][#fragment]. Taken for one only with a port or a path after
// its host, so that "a@b.org" or "what.is?x" stay words; end is where it or what was read of it
// ends (what need not be read again), shown what it is logged as: its host and path, or empty when
// it carries no user, port, query or fragment and stays as it is.
struct BareAddress
{
    int end = 0;
    QString shown;
};

BareAddress bareAddressAt(const QString& text, int start)
{
    const int size = text.size();
    constexpr int kMaxUser = 256;
    int at = start;
    bool user = false;
    for (int i = start; i < size && i - start <= kMaxUser && isUserCharacter(text.at(i)); ++i) {
        if (i + 1 < size && text.at(i + 1) == QLatin1Char('@')) {
            at = i + 2;
            user = true;
            break;
        }
    }
    int hostEnd = at;
    if (hostEnd < size && text.at(hostEnd) == QLatin1Char('[')) {
        while (hostEnd < size && hostEnd - at < 64 && text.at(hostEnd) != QLatin1Char(']')) {
            ++hostEnd;
        }
        hostEnd = hostEnd < size && text.at(hostEnd) == QLatin1Char(']') ? hostEnd + 1 : at;
    } else {
        while (hostEnd < size && hostEnd - at <= 255 && isHostCharacter(text.at(hostEnd))) {
            ++hostEnd;
        }
    }
    BareAddress found{qMax(hostEnd, start + 1), QString()};
    if (hostEnd == at || !isHost(QStringView(text).mid(at, hostEnd - at))) {
        return found;
    }
    int i = hostEnd;
    bool port = false;
    if (i < size && text.at(i) == QLatin1Char(':')) {
        int digits = i + 1;
        while (digits < size && digits - i <= 5 && isAsciiDigit(text.at(digits))) {
            ++digits;
        }
        if (digits == i + 1) {
            return found;
        }
        port = true;
        i = digits;
    }
    const auto endsHere = [&](int index) { return index >= size || endsBareAddress(text.at(index)); };
    const int pathStart = i;
    if (i < size && text.at(i) == QLatin1Char('/')) {
        while (!endsHere(i) && text.at(i) != QLatin1Char('?') && text.at(i) != QLatin1Char('#')) {
            ++i;
        }
    }
    const int pathEnd = i;
    if (!port && pathEnd == pathStart) {
        return found; // a name or a word, not an address
    }
    const bool more = !endsHere(i) && (text.at(i) == QLatin1Char('?') || text.at(i) == QLatin1Char('#'));
    if (!endsHere(i) && !more) {
        return found; // "a.org:80x": not a port
    }
    while (!endsHere(i)) {
        ++i;
    }
    found.end = i;
    if (user || port || more) {
        found.shown = bounded(text.mid(at, hostEnd - at) + text.midRef(pathStart, pathEnd - pathStart));
    }
    return found;
}

// Where a bare address may begin: a letter, a digit or a bracket that no address character comes
// before.
bool mayStartBareAddress(const QString& text, int i)
{
    const QChar c = text.at(i);
    return (isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('[')) &&
           (i == 0 || !continuesAddress(text.at(i - 1)));
}

// Whether a bare address may carry something to take out: a port (a colon and a digit right after a
// host character or a bracket), or a path with a user, a query or a fragment somewhere in the text;
// with schemeMarks, also whether a "://" is there. Most lines hold none of them (JSON has colons, but
// after quotes), and are left after this one look at each character.
bool mayHoldDetail(const QString& text, bool schemeMarks)
{
    bool path = false;
    bool userQueryOrFragment = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(':')) {
            if (i + 1 < text.size() && isAsciiDigit(text.at(i + 1)) && i > 0 &&
                (isHostCharacter(text.at(i - 1)) || text.at(i - 1) == QLatin1Char(']'))) {
                return true;
            }
            if (schemeMarks && i + 2 < text.size() && text.at(i + 1) == QLatin1Char('/') &&
                text.at(i + 2) == QLatin1Char('/')) {
                return true;
            }
        } else if (c == QLatin1Char('/')) {
            path = true;
        } else if (c == QLatin1Char('@') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            userQueryOrFragment = true;
        }
    }
    return path && userQueryOrFragment;
}

bool mayHoldBareDetail(const QString& text)
{
    return mayHoldDetail(text, false);
}

// Each bare address with a user, port, query or fragment shown as its host and path.
QString withBareAddresses(const QString& text, bool* found)
{
    *found = false;
    if (!mayHoldBareDetail(text)) {
        return text;
    }
    QString shown;
    int copied = 0;
    for (int i = 0; i < text.size();) {
        if (!mayStartBareAddress(text, i)) {
            ++i;
            continue;
        }
        const BareAddress address = bareAddressAt(text, i);
        if (!address.shown.isEmpty()) {
            shown += text.midRef(copied, i - copied);
            shown += address.shown;
            copied = address.end;
            *found = true;
        }
        i = address.end;
    }
    if (!*found) {
        return text;
    }
    shown += text.midRef(copied);
    return shown;
}
} // namespace

QString printable(const QString& text)
{
    QString shown;
    int copied = 0; // text before this index is in shown already
    for (int i = 0; i < text.size();) {
        const ushort unit = text.at(i).unicode();
        if (unit >= 0x20 && unit < 0x7f) {
            ++i; // printable ASCII, most of every line
            continue;
        }
        uint codePoint = unit;
        int width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (hidesOrBreaks(codePoint)) {
            shown += text.midRef(copied, i - copied);
            shown += QChar(QChar::ReplacementCharacter);
            copied = i + width;
        }
        i += width;
    }
    if (copied == 0) {
        return text;
    }
    shown += text.midRef(copied);
    return shown;
}

QString bounded(const QString& text, int maxChars)
{
    const bool cut = text.size() > maxChars;
    QString shown = cut ? text.left(maxChars) : text;
    if (cut && !shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate()) {
        shown.chop(1);
    }
    shown = printable(shown);
    if (cut) {
        shown += QStringLiteral("... (%1 chars)").arg(text.size());
    }
    return shown;
}

QString address(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // The rest of a data: or file: address is content or a local path.
        return bounded(parsed.scheme(), 16) + QLatin1String(":...");
    }
    const QString kept =
        parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    // Qt gives nothing for one it cannot read: the address would vanish from the line, and what
    // followed it would stand where it stood.
    if (kept.isEmpty()) {
        return scheme + QLatin1String("://...");
    }
    return bounded(kept);
}

QString withAddresses(const QString& text)
{
    if (!mayHoldAddress(text)) {
        return text; // most lines: one look instead of the two below
    }
    QString shown;
    bool changed = false;
    int copied = 0; // text before this index is in shown already
    for (int colon = schemeMark(text, 0); colon >= 0; colon = schemeMark(text, colon + kSchemeMarkSize)) {
        if (colon < copied) {
            continue;
        }
        const int start = addressStart(text, colon, copied);
        if (start < 0) {
            continue;
        }
        int end = colon + kSchemeMarkSize;
        while (end < text.size() && !endsAddress(text.at(end))) {
            ++end;
        }
        shown += text.midRef(copied, start - copied);
        shown += address(text.mid(start, end - start));
        copied = end;
        changed = true;
    }
    if (changed) {
        shown += text.midRef(copied);
    }
    bool bare = false;
    const QString withBare = withBareAddresses(changed ? shown : text, &bare);
    return bare || changed ? withBare : text;
}

bool mayHoldAddress(const QString& text)
{
    return mayHoldDetail(text, true);
}

bool holdsAddress(const QString& text)
{
    if (!mayHoldAddress(text)) {
        return false;
    }
    for (int colon = schemeMark(text, 0); colon >= 0; colon = schemeMark(text, colon + kSchemeMarkSize)) {
        if (addressStart(text, colon, 0) >= 0) {
            return true;
        }
    }
    bool bare = false;
    withBareAddresses(text, &bare);
    return bare;
}

} // namespace LogText
