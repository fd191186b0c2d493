#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the local service received it.
struct LocalRequest
{
    QByteArray method;
    QByteArray target;                            // as sent: path and query, still encoded
    QString path;                                 // decoded path
    QByteArray rawQuery;                          // after "?", still encoded
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they were sent
    QByteArray body;
    QList<QPair<QString, QString>> queryItems; // decoded
    QList<QPair<QString, QString>> form;       // decoded form body (form POSTs only)

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
    QString field(const QString& name) const; // form field, else query item
    QString cookie(const QByteArray& name) const;

    // Decodes "a=1&b=x%20y" (also "+" as a blank), keeping order and duplicates.
    static QList<QPair<QString, QString>> decodeForm(const QByteArray& text);
};
