#include "web/JsonTextReader.h"

#include <QVariantList>
#include <QVariantMap>

namespace {
bool isJsonBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

bool isJsonNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E');
}

bool hasWordAt(const QString& json, int index, QLatin1String word)
{
    return json.size() - index >= word.size() && QStringView(json).mid(index, word.size()) == word;
}

int peekJsonToken(const QString& json, int index)
{
    return nextJsonToken(json, index);
}
} // namespace

QVariant readJsonText(const QString& json, bool& success)
{
    success = true;
    if (json.isNull()) {
        return QVariant();
    }
    int index = 0;
    return readJsonValue(json, index, success);
}

QVariant readJsonValue(const QString& json, int& index, bool& success, int depth)
{
    switch (peekJsonToken(json, index)) {
    case JsonToken::String:
        return readJsonString(json, index, success);
    case JsonToken::Number:
        return readJsonNumber(json, index);
    case JsonToken::ObjectOpen:
        return readJsonObject(json, index, success, depth);
    case JsonToken::ArrayOpen:
        return readJsonArray(json, index, success, depth);
    case JsonToken::TrueWord:
        nextJsonToken(json, index);
        return QVariant(true);
    case JsonToken::FalseWord:
        nextJsonToken(json, index);
        return QVariant(false);
    case JsonToken::NullWord:
        nextJsonToken(json, index);
        return QVariant();
    default:
        success = false;
        return QVariant();
    }
}

QVariant readJsonObject(const QString& json, int& index, bool& success, int depth)
{
    if (depth >= kMaxJsonDepth) {
        success = false;
        return QVariantMap();
    }
    nextJsonToken(json, index);
    QVariantMap map;
    for (;;) {
        const int token = peekJsonToken(json, index);
        if (token == JsonToken::NoToken) {
            success = false;
            return QVariantMap();
        }
        if (token == JsonToken::Comma) {
            nextJsonToken(json, index);
            continue;
        }
        if (token == JsonToken::ObjectClose) {
            nextJsonToken(json, index);
            return map;
        }
        // Whatever the token, its first character is taken as the key's opening quote.
        const QString key = readJsonString(json, index, success).toString();
        if (!success) {
            return QVariantMap();
        }
        if (nextJsonToken(json, index) != JsonToken::Colon) {
            success = false;
            return QVariantMap();
        }
        const QVariant value = readJsonValue(json, index, success, depth + 1);
        if (!success) {
            return QVariantMap();
        }
        map.insert(key, value);
    }
}

QVariant readJsonArray(const QString& json, int& index, bool& success, int depth)
{
    if (depth >= kMaxJsonDepth) {
        success = false;
        return QVariantList();
    }
    nextJsonToken(json, index);
    QVariantList list;
    for (;;) {
        const int token = peekJsonToken(json, index);
        if (token == JsonToken::NoToken) {
            success = false;
            return QVariantList();
        }
        if (token == JsonToken::Comma) {
            nextJsonToken(json, index);
            continue;
        }
        if (token == JsonToken::ArrayClose) {
            nextJsonToken(json, index);
            return list;
        }
        const QVariant value = readJsonValue(json, index, success, depth + 1);
        if (!success) {
            return QVariantList();
        }
        list.append(value);
    }
}

QVariant readJsonString(const QString& json, int& index, bool& success)
{
    skipJsonBlanks(json, index);
    ++index; // the opening quote, whatever character it is
    QString text;
    const int size = json.size();
    while (index < size) {
        const QChar c = json.at(index++);
        if (c == QLatin1Char('"')) {
            return text;
        }
        if (c != QLatin1Char('\\')) {
            text.append(c);
            continue;
        }
        if (index >= size) {
            break;
        }
        const QChar e = json.at(index++);
        switch (e.unicode()) {
        case '"':
        case '\\':
        case '/':
            text.append(e);
            break;
        case 'b':
            text.append(QChar(0x08));
            break;
        case 'f':
            text.append(QChar(0x0c));
            break;
        case 'n':
            text.append(QChar(0x0a));
            break;
        case 'r':
            text.append(QChar(0x0d));
            break;
        case 't':
            text.append(QChar(0x09));
            break;
        case 'u': {
            if (size - index < 4) {
                success = false;
                return QVariant();
            }
            // 0 when the four are no hexadecimal number; kept as one code unit.
            const int code = json.mid(index, 4).toInt(nullptr, 16);
            text.append(QChar(static_cast<ushort>(code)));
            index += 4;
            break;
        }
        default:
            break; // an unknown escape drops both characters
        }
    }
    success = false;
    return QVariant();
}

QVariant readJsonNumber(const QString& json, int& index)
{
    skipJsonBlanks(json, index);
    const int last = lastJsonNumberIndex(json, index);
    const QString text = json.mid(index, last - index + 1);
    index = last + 1;
    bool ok = false;
    if (text.contains(QLatin1Char('.'))) {
        return text.toDouble(); // 0 when it is no number
    }
    if (text.startsWith(QLatin1Char('-'))) {
        const int i = text.toInt(&ok, 10);
        if (ok) {
            return i;
        }
        const qlonglong ll = text.toLongLong(&ok, 10);
        if (ok) {
            return ll;
        }
        return text;
    }
    const uint u = text.toUInt(&ok, 10);
    if (ok) {
        return u;
    }
    const qulonglong ull = text.toULongLong(&ok, 10);
    if (ok) {
        return ull;
    }
    return text;
}

int nextJsonToken(const QString& json, int& index)
{
    skipJsonBlanks(json, index);
    if (index >= json.size()) {
        return JsonToken::NoToken;
    }
    const QChar c = json.at(index++);
    if (c.unicode() < 0x100) {
        switch (c.unicode()) {
        case '{':
            return JsonToken::ObjectOpen;
        case '}':
            return JsonToken::ObjectClose;
        case '[':
            return JsonToken::ArrayOpen;
        case ']':
            return JsonToken::ArrayClose;
        case ':':
            return JsonToken::Colon;
        case ',':
            return JsonToken::Comma;
        case '"':
            return JsonToken::String;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return JsonToken::Number;
        default:
            break;
        }
    }
    --index;
    if (hasWordAt(json, index, QLatin1String("true"))) {
        index += 4;
        return JsonToken::TrueWord;
    }
    if (hasWordAt(json, index, QLatin1String("false"))) {
        index += 5;
        return JsonToken::FalseWord;
    }
    if (hasWordAt(json, index, QLatin1String("null"))) {
        index += 4;
        return JsonToken::NullWord;
    }
    return JsonToken::NoToken;
}

void skipJsonBlanks(const QString& json, int& index)
{
    while (index < json.size() && isJsonBlank(json.at(index))) {
        ++index;
    }
}

int lastJsonNumberIndex(const QString& json, int index)
{
    while (index < json.size() && isJsonNumberChar(json.at(index))) {
        ++index;
    }
    return index - 1;
}
