#include "shell/ShownText.h"

namespace ShownText {

QString bounded(const QString& text, int maxChars)
{
    if (text.size() <= maxChars) {
        return text;
    }
    int keep = qMax(0, maxChars - 1);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    return text.left(keep) + QChar(0x2026);
}

} // namespace ShownText
