#pragma once

#include <QString>

// Text from outside (the service's messages and names) as it may go into a label: a label lays
// its whole text out on every paint, and a reply may carry megabytes. Any thread.
namespace ShownText {

// Characters kept: far more than any box or bar has room for.
constexpr int kMaxChars = 300;

// The text, or its first maxChars characters followed by "…" (never half a surrogate pair).
QString bounded(const QString& text, int maxChars = kMaxChars);

} // namespace ShownText
