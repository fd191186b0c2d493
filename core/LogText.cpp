#include "core/LogText.h"

#include <QUrl>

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
} // namespace

QString printable(const QString& text)
{
    QString shown;
    int copied = 0; // text before this index is in shown already
    for (int i = 0; i < text.size();) {
        uint codePoint = text.at(i).unicode();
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
    if (!changed) {
        return text;
    }
    shown += text.midRef(copied);
    return shown;
}

bool holdsAddress(const QString& text)
{
    const QLatin1String mark("://");
    for (int colon = text.indexOf(mark); colon >= 0; colon = text.indexOf(mark, colon + mark.size())) {
        if (addressStart(text, colon, 0) >= 0) {
            return true;
        }
    }
    return false;
}

} // namespace LogText
