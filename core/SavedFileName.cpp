#include "core/SavedFileName.h"

#include "core/LogText.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <unistd.h>

namespace {
const int kCommonNameMax = 255;

// What a log line would show as U+FFFD (controls, format and separator characters, half surrogate
// pairs) becomes "_", and so do U+FFFD itself and what Windows does not allow in a file name.
QString withUnsafeReplaced(const QString& text)
{
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|") + QChar(QChar::ReplacementCharacter);
    QString safe = LogText::printable(text);
    for (QChar& c : safe) {
        if (kForbidden.contains(c)) {
            c = QLatin1Char('_');
        }
    }
    return safe;
}

// "." and ".." name folders; points and blanks alone say nothing either.
bool saysNothing(const QString& name)
{
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); });
}

// The longest start of text, ending at a character boundary, that takes at most maxBytes of UTF-8.
QString cutToBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes) {
        return text;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int fits = 0;
    int bytes = 0;
    for (int at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        bytes += text.midRef(fits, at - fits).toUtf8().size();
        if (bytes > maxBytes) {
            break;
        }
        fits = at;
    }
    return text.left(fits);
}
} // namespace

int SavedFileName::longestIn(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return int(limit > 0 ? limit : kCommonNameMax) - PendingFile::kTemporarySuffixBytes;
}

QString SavedFileName::fromText(const QString& text, const QString& suffix, const QString& fallback,
                                int maxBytes)
{
    const int room = maxBytes - suffix.toUtf8().size();
    // Blanks at the ends go before anything is replaced: a tab among them is no name either.
    QString base = withUnsafeReplaced(text.trimmed()).trimmed();
    if (!saysNothing(base)) {
        base = cutToBytes(base, room).trimmed();
    }
    if (saysNothing(base)) {
        base = cutToBytes(fallback, room);
    }
    return base + suffix;
}
