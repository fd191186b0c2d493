#pragma once

#include <QString>

// Text from outside (a sound's name, a service message) as a label shows it: a label lays its
// text out again on every paint, and a reply may carry megabytes. Any thread.
namespace ShownText {

// Characters of outside text a label shows.
constexpr int kMaxChars = 256;

// The text, or when it is longer than maxChars its first maxChars - 1 characters and "…"; a
// surrogate pair is never split.
QString bounded(const QString& text, int maxChars = kMaxChars);

} // namespace ShownText
