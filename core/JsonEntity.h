#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

// Lenient readers: a missing key leaves *out as it was; wrong types convert, they are never errors.
void jsonValueToInt(const QJsonValue& value, int* out);
void jsonValueToString(const QJsonValue& value, QString* out);

QJsonValue toJsonValue(int value);
QJsonValue toJsonValue(const QString& value);

// Logs a parse failure by its code, offset and length only: the text may hold a password or token.
void logJsonParseError(const QJsonParseError& error, const QString& text);

// Parses a JSON text into a record; malformed text leaves the record untouched and gives false.
template <typename T> bool parseJsonEntity(const QString& text, T* out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        logJsonParseError(error, text);
        return false;
    }
    T::fromJson(QJsonValue(document.object()), out);
    return true;
}

template <typename T> QString toJsonText(const T& record)
{
    const QJsonDocument document(T::toJson(record).toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// A list value: missing leaves *out as it was; present empties it and appends each element, read
// as an object by T::fromJson, in array order (a value that is no array gives an empty list).
template <typename T, typename List> void jsonValueToList(const QJsonValue& value, List* out)
{
    if (value.isUndefined()) {
        return;
    }
    out->clear();
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        T item;
        T::fromJson(element, &item);
        out->append(item);
    }
}
