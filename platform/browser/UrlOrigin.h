#pragma once

#include <QUrl>

// Same scheme, host and port, for valid http and https addresses only.
bool isSameOrigin(const QUrl& a, const QUrl& b);
