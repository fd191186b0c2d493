#pragma once

#include <QString>
#include <QVariant>

// A small, lenient reader of JSON text into a QVariant tree: objects become QVariantMap, arrays
// QVariantList, numbers the narrowest fitting integer type or double, null an invalid QVariant.
// Commas are optional, text after the first value is ignored. Pure functions, any thread.
//
// Every reader moves `index` (a UTF-16 code unit index into json) past what it read. The flag only
// ever goes false; a failure inside a container empties every container around it. Containers
// nested deeper than kMaxJsonDepth fail, so hostile page text cannot exhaust the stack.

constexpr int kMaxJsonDepth = 512;

// The codes nextJsonToken returns.
namespace JsonToken {
constexpr int NoToken = 0;
constexpr int ObjectOpen = 1;
constexpr int ObjectClose = 2;
constexpr int ArrayOpen = 3;
constexpr int ArrayClose = 4;
constexpr int Colon = 5;
constexpr int Comma = 6;
constexpr int String = 7;
constexpr int Number = 8;
constexpr int TrueWord = 9;
constexpr int FalseWord = 10;
constexpr int NullWord = 11;
} // namespace JsonToken

// A null text gives an invalid value with success true; an empty one fails.
QVariant readJsonText(const QString& json, bool& success);

// depth: the number of containers around the value.
QVariant readJsonValue(const QString& json, int& index, bool& success, int depth = 0);
QVariant readJsonObject(const QString& json, int& index, bool& success, int depth = 0);
QVariant readJsonArray(const QString& json, int& index, bool& success, int depth = 0);
QVariant readJsonString(const QString& json, int& index, bool& success);
// Never changes a success flag: text that is no number comes back as a QString.
QVariant readJsonNumber(const QString& json, int& index);

int nextJsonToken(const QString& json, int& index);
void skipJsonBlanks(const QString& json, int& index);
// The index of the last number character from index on (index - 1 when there is none).
int lastJsonNumberIndex(const QString& json, int index);
