#include "core/LogText.h"

#include <QList>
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
    const QList<QStringView> labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2) {
        return false;
    }
    bool numeric = true;
    for (QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-'))) {
            return false;
        }
        numeric = numeric && std::all_of(label.begin(), label.end(), isAsciiDigit);
    }
    if (numeric) {
        return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](QStringView label) {
                   return label.size() <= 3 && label.toInt() <= 255;
               });
    }
    const QStringView last = labels.last();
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

// Without one of these nothing is to be taken out of a bare address.
bool mayHoldBareDetail(const QString& text)
{
    for (QChar c : text) {
        if (c == QLatin1Char(':') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
            c == QLatin1Char('@')) {
            return true;
        }
    }
    return false;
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
    return bounded(
        parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString());
}

QString withAddresses(const QString& text)
{
    const QLatin1String mark("://");
    QString shown;
    bool changed = false;
    int copied = 0; // text before this index is in shown already
    for (int colon = text.indexOf(mark); colon >= 0; colon = text.indexOf(mark, colon + mark.size())) {
        if (colon < copied) {
            continue;
        }
        const int start = addressStart(text, colon, copied);
        if (start < 0) {
            continue;
        }
        int end = colon + mark.size();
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

bool holdsAddress(const QString& text)
{
    const QLatin1String mark("://");
    for (int colon = text.indexOf(mark); colon >= 0; colon = text.indexOf(mark, colon + mark.size())) {
        if (addressStart(text, colon, 0) >= 0) {
            return true;
        }
    }
    bool bare = false;
    withBareAddresses(text, &bare);
    return bare;
}

} // namespace LogText
