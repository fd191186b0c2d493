#pragma once

#include <QString>

// Text from outside (replies, pages, files) as it may go into a log line. Any thread.
namespace LogText {

// Characters of outside text kept in one log line.
constexpr int kPrefixChars = 1000;

// The text with every character that a log reader would take as a new line, or that hides or
// reorders what follows, shown as U+FFFD: controls (C0, DEL, C1 with U+0085), line and paragraph
// separators, format characters (bidi embeddings, overrides and isolates, zero-width characters,
// byte-order mark) and half surrogate pairs.
QString printable(const QString& text);

// printable() of a text cut, if longer than maxChars, to that prefix followed by its whole length.
QString bounded(const QString& text, int maxChars = kPrefixChars);

// A web address without user info, port, query and fragment, where tokens and keys travel; any
// other address by its scheme only. Bounded like any outside text.
QString address(const QString& url);

// The text with every address in it (scheme://..., up to a space, a quote or an angle bracket:
// what ends one for a log reader once JSON has escaped line breaks) shown by address(). An address
// without a scheme, as a browser shows a page's address for its title ("127.0.0.1:18080/a?b=1"),
// is taken for one when a host ("localhost", an IPv4 or bracketed IPv6 address, or a dotted name
// ending in letters) begins a word and a port or a path follows it; it is shown as its host and
// path when it carries a user, port, query or fragment, and ordinary text stays as it is. The text
// itself when it holds none.
QString withAddresses(const QString& text);
// Whether the text holds an address of either kind that withAddresses() shows by the rule (a bare
// one only when it carries something to leave out).
bool holdsAddress(const QString& text);
// False only when neither the text nor any piece of it can hold such an address: no "://" and
// nothing a port, user, query or fragment of a bare one could be. A look at each character, for
// texts that usually hold none.
bool mayHoldAddress(const QString& text);

} // namespace LogText
