/*
 * Caps outside text at maxChars characters and marks the cut with an ellipsis.
 */
#include "shell/ShownText.h"

namespace ShownText {

QString bounded(const QString& text, int maxChars)
{
    if (text.size() <= maxChars) {
        return text;
    }
    QString shown = text.left(qMax(0, maxChars));
    // A high surrogate left last by the cut would be half a character, so it goes too.
    if (!shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate()) {
        shown.chop(1);
    }
    return shown + QChar(0x2026);
}

} // namespace ShownText
