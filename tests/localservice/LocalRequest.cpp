/*
 * Lookups over a received request: headers by name ignoring case, form fields before query items,
 * and cookies parsed from the Cookie header. It also decodes URL-encoded form text. Each lookup
 * scans its list in order and returns the first match, so with duplicate names the earliest value
 * wins. A miss returns an empty value.
 */
#include "LocalRequest.h"

#include <QUrl>

// A missing header and a header sent with an empty value both give an empty array, so use
// hasHeader to tell them apart. With two lines of the same name, only the earlier one's value
// comes back.
QByteArray LocalRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

bool LocalRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QList<QByteArray> LocalRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& h : headers) {
        names.append(h.first);
    }
    return names;
}

// Form fields shadow query items, so a POST to /p?x=1 with body x=2 gives "2". Names here compare
// case-sensitively, unlike header names.
QString LocalRequest::field(const QString& name) const
{
    for (const auto& f : form) {
        if (f.first == name) {
            return f.second;
        }
    }
    for (const auto& q : queryItems) {
        if (q.first == name) {
            return q.second;
        }
    }
    return QString();
}

// Each piece between ';' is trimmed, so "a=1; b=2" gives "2" for b. eq > 0 skips pieces with no
// '=' or an empty name. Names compare exactly, case included.
QString LocalRequest::cookie(const QByteArray& name) const
{
    const QList<QByteArray> parts = header("Cookie").split(';');
    for (const QByteArray& part : parts) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        if (eq > 0 && item.left(eq) == name) {
            return QString::fromUtf8(item.mid(eq + 1));
        }
    }
    return QString();
}

// '+' becomes a blank before percent-decoding, so a literal plus must arrive as %2B: "a=x+y&b=%2B"
// gives a="x y", b="+". A part without '=' is a name with an empty value. Empty text gives no
// items, but "&" alone gives two empty pairs.
QList<QPair<QString, QString>> LocalRequest::decodeForm(const QByteArray& text)
{
    QList<QPair<QString, QString>> items;
    if (text.isEmpty()) {
        return items;
    }
    const QList<QByteArray> parts = text.split('&');
    for (QByteArray part : parts) {
        part.replace('+', ' ');
        const int eq = part.indexOf('=');
        const QByteArray name = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}
