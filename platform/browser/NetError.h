#pragma once

#include <QString>

// Chromium's network error numbers for the error names its error pages show ("ERR_…").
namespace NetError {
constexpr int ERR_FAILED = -2;
constexpr int ERR_ABORTED = -3;

// ERR_FAILED for a name that is not in the table.
int codeForName(const QString& name);
// The first error name in a text (an error page's text), or an empty text.
QString findName(const QString& text);
} // namespace NetError
