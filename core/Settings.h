#pragma once

#include <QString>
#include <QVariant>

// The settings store: each installation folder keeps its own values. Its folders are 0700 and its
// file 0600.
QString settingsApplicationName();
void writeSetting(const QString& key, const QVariant& value);
QVariant readSetting(const QString& key, const QVariant& defaultValue = QVariant());
// Tightens the store's folders and file that exist with a wider mode.
void keepSettingsPrivate();

// Installs the program's translation file once; silent when it does not load.
void loadTranslation();
