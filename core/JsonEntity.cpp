#include "core/JsonEntity.h"

#include <QtDebug>
#include <cmath>
#include <limits>

void jsonValueToInt(const QJsonValue& value, int* out)
{
    if (value.isUndefined()) {
        return;
    }
    if (value.isString()) {
        *out = value.toString().toInt(nullptr, 10);
        return;
    }
    *out = value.toInt(0);
}

namespace {
// Whole numbers beyond the int range keep their full decimal text.
bool wholeNumberOutsideInt(const QJsonValue& value, QString* text)
{
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number) {
        return false;
    }
    if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        return false;
    }
    const QVariant exact = value.toVariant();
    if (exact.type() == QVariant::LongLong) {
        *text = QString::number(exact.toLongLong());
    } else {
        *text = QString::number(number, 'f', 0);
    }
    return true;
}
} // namespace

void jsonValueToString(const QJsonValue& value, QString* out)
{
    if (value.isUndefined()) {
        return;
    }
    if (value.isDouble()) {
        if (!wholeNumberOutsideInt(value, out)) {
            *out = QString::number(value.toInt(0), 10);
        }
        return;
    }
    *out = value.toString(QString());
}

QJsonValue toJsonValue(int value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(const QString& value)
{
    return QJsonValue(value);
}

void logJsonParseError(const QJsonParseError& error, const QString& text)
{
    qCritical("parse json error:%d, offset:%d, length:%d", int(error.error), error.offset, int(text.size()));
}
