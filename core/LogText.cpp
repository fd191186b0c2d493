#include "core/LogText.h"

#include <QUrl>

namespace LogText {

QString bounded(const QString& text, int maxChars)
{
    const bool cut = text.size() > maxChars;
    QString shown = cut ? text.left(maxChars) : text;
    if (cut && !shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate()) {
        shown.chop(1);
    }
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QChar::ReplacementCharacter;
        }
    }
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
