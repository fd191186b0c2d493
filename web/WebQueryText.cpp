#include "web/WebQueryText.h"

#include "core/LogText.h"

#include <QJsonArray>
#include <QStringView>
#include <algorithm>
#include <iterator>

namespace {
const int kMaxLogDepth = 512;
const QString kMasked = QStringLiteral("***");
// What a secret key's name holds, in any letter case.
const QLatin1String kSecretParts[] = {QLatin1String("pass"), QLatin1String("pwd"), QLatin1String("token"),
                                      QLatin1String("secret")};

QJsonValue maskSecrets(const QJsonValue& value, int depth);

// Whether the text may hold JSON: its first character after any white space (the parser skips all
// of it) opens an object or an array.
bool mayHoldJson(const QString& text)
{
    int first = 0;
    while (first < text.size() && QStringLiteral(" \t\n\r").contains(text.at(first))) {
        ++first;
    }
    return first < text.size() && (text.at(first) == QLatin1Char('{') || text.at(first) == QLatin1Char('['));
}

// Whether maskSecrets could change anything: a secret key, a string that may hold JSON (kept as
// compact JSON, masked inside) or holds an address, or a tree deeper than the log shows. Reads only, so a
// message without any of them is written for the log without a masked copy of its tree.
bool needsMasking(const QJsonValue& value, int depth)
{
    if (depth > kMaxLogDepth) {
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (WebQueryText::isSecretKey(it.key()) || needsMasking(it.value(), depth + 1)) {
                return true;
            }
        }
        return false;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (auto it = array.constBegin(); it != array.constEnd(); ++it) {
            if (needsMasking(*it, depth + 1)) {
                return true;
            }
        }
        return false;
    }
    if (!value.isString()) {
        return false;
    }
    const QString text = value.toString();
    return mayHoldJson(text) || LogText::holdsAddress(text);
}

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

// Whether the lower-case ASCII part stands in text at at, in any letter case (ASCII letters only).
bool asciiPartAt(const QString& text, int at, QLatin1String part)
{
    if (at + part.size() > text.size()) {
        return false;
    }
    for (int i = 0; i < part.size(); ++i) {
        if (asciiLower(text.at(at + i).unicode()) != ushort(part.at(i).unicode())) {
            return false;
        }
    }
    return true;
}

// Whether the ASCII key holds the lower-case ASCII part in any letter case.
bool containsAsciiPart(const QString& key, QLatin1String part)
{
    for (int from = 0; from + part.size() <= key.size(); ++from) {
        if (asciiPartAt(key, from, part)) {
            return true;
        }
    }
    return false;
}

// Whether the request's own text shows that maskSecrets would change nothing, without a walk over
// its tree (which costs more than the rest of a logged query): plain ASCII without escapes, so that
// every key and string is a piece of the text as written; no piece of a secret key's name; no string
// that begins like JSON; nothing that an address could be; and fewer brackets deep than the log cuts.
// False says nothing: the tree decides then.
bool plainlyNothingToMask(const QString& text)
{
    int open = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0x80 || c == '\\') {
            return false;
        }
        const ushort letter = asciiLower(c);
        for (const QLatin1String& part : kSecretParts) {
            if (letter == ushort(part.at(0).unicode()) && asciiPartAt(text, i, part)) {
                return false;
            }
        }
        switch (c) {
        case '{':
        case '[':
            if (++open >= kMaxLogDepth) {
                return false;
            }
            break;
        case '"': {
            int next = i + 1;
            while (next < text.size() && QStringView(u" \t\n\r").contains(text.at(next))) {
                ++next;
            }
            if (next < text.size() &&
                (text.at(next) == QLatin1Char('{') || text.at(next) == QLatin1Char('['))) {
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return !LogText::mayHoldAddress(text);
}

// A string value that holds JSON is masked inside and kept as (compact) JSON text; any other shows
// its addresses by the address rule.
QJsonValue maskString(const QString& text, int depth)
{
    if (!mayHoldJson(text)) {
        return LogText::withAddresses(text);
    }
    QJsonParseError error;
    const QJsonDocument inner = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return LogText::withAddresses(text);
    }
    const QJsonValue masked =
        maskSecrets(inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array()), depth + 1);
    const QJsonDocument out = masked.isObject()  ? QJsonDocument(masked.toObject())
                              : masked.isArray() ? QJsonDocument(masked.toArray())
                                                 : QJsonDocument();
    return out.isNull() ? masked : QJsonValue(QString::fromUtf8(out.toJson(QJsonDocument::Compact)));
}

QJsonValue maskSecrets(const QJsonValue& value, int depth)
{
    if (depth > kMaxLogDepth) {
        return QStringLiteral("...");
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (WebQueryText::isSecretKey(it.key())) {
                it.value() = kMasked;
            } else {
                it.value() = maskSecrets(it.value(), depth + 1);
            }
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            *it = maskSecrets(*it, depth + 1);
        }
        return array;
    }
    if (value.isString()) {
        return maskString(value.toString(), depth);
    }
    return value;
}

// At most the prefix, and then how long the whole was (size -1: the text's own UTF-8 length).
// Compact JSON escapes only C0 controls: DEL, U+0085, U+2028 and the like pass it raw.
QString bounded(const QString& text, int size)
{
    if (text.size() <= WebQueryText::kLogPrefixLength) {
        return LogText::printable(text);
    }
    if (size < 0) {
        size = text.toUtf8().size();
    }
    QString prefix = text.left(WebQueryText::kLogPrefixLength);
    if (prefix.at(prefix.size() - 1).isHighSurrogate()) {
        prefix.chop(1);
    }
    return LogText::printable(prefix) + QStringLiteral("... (%1 bytes)").arg(size);
}

QString compactText(const QJsonValue& value)
{
    const QJsonDocument out =
        value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}

QString maskedText(const QJsonValue& value)
{
    return compactText(needsMasking(value, 0) ? maskSecrets(value, 0) : value);
}
} // namespace

bool WebQueryText::readMessage(const QJsonParseError& error, const QJsonDocument& document, QString* name,
                               QJsonObject* param)
{
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue nameValue = object.value(QLatin1String("name"));
    const QJsonValue paramValue = object.value(QLatin1String("param"));
    *name = nameValue.isString() ? nameValue.toString() : QString();
    *param = paramValue.isObject() ? paramValue.toObject() : QJsonObject();
    return !name->isEmpty();
}

QString WebQueryText::requestForLog(const QByteArray& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    return documentForLog(error, document, QString::fromUtf8(request), request.size());
}

QString WebQueryText::documentForLog(const QJsonParseError& error, const QJsonDocument& document,
                                     const QString& text, int size)
{
    if (error.error != QJsonParseError::NoError) {
        return QStringLiteral("(not JSON, %1 bytes)").arg(size);
    }
    if (plainlyNothingToMask(text)) {
        return bounded(text, size);
    }
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // Written out again only when something in it is masked: that costs more than the query.
    const QString shown = needsMasking(root, 0) ? compactText(maskSecrets(root, 0)) : text;
    // bounded() leaves it printable already.
    return bounded(shown, size);
}

QString WebQueryText::paramForLog(const QJsonObject& param)
{
    return bounded(maskedText(param), -1);
}

bool WebQueryText::isSecretKey(const QString& key)
{
    // Every key of every query comes here: plain ASCII ones, nearly all, are matched letter by letter.
    // Any other goes through Qt's case folding, under which some other letters match too.
    if (std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return std::any_of(std::begin(kSecretParts), std::end(kSecretParts),
                           [&key](const QLatin1String& part) { return containsAsciiPart(key, part); });
    }
    for (const QLatin1String& part : kSecretParts) {
        if (key.contains(part, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
