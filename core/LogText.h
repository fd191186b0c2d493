#pragma once

#include <QString>

// Text from outside (replies, pages) as it may go into a log line. Any thread.
namespace LogText {

// Characters of outside text kept in one log line.
constexpr int kPrefixChars = 1000;

// Control characters (a newline would forge a log line) shown as U+FFFD; a text longer than maxChars
// cut to that prefix followed by its whole length.
QString bounded(const QString& text, int maxChars = kPrefixChars);

// A web address without user info, port, query and fragment, where tokens and keys travel; any
// other address by its scheme only. Bounded like any outside text.
QString address(const QString& url);

} // namespace LogText
