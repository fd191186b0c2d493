#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// One selector block of a style sheet: its selector line as written and its properties in order,
// duplicates kept.
struct StyleSheetSection
{
    QString name;
    QVector<QPair<QString, QString>> properties;
};
