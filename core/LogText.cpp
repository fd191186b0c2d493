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

} // namespace LogText
