#pragma once

#include <QString>
#include <QVariant>

// The settings store: each installation folder keeps its own values.
QString settingsApplicationName();
void writeSetting(const QString& key, const QVariant& value);
QVariant readSetting(const QString& key, const QVariant& defaultValue = QVariant());

// Installs the program's translation file once; silent when it does not load.
void loadTranslation();
