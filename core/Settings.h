#pragma once

#include <QString>
#include <QVariant>

// The settings store (SettingsStore): each installation folder keeps its own values. A value is
// written to disk shortly after it is set and at quit; flushSettings writes it now.
QString settingsApplicationName();
void writeSetting(const QString& key, const QVariant& value);
QVariant readSetting(const QString& key, const QVariant& defaultValue = QVariant());
void flushSettings();
// Tightens the store's folders and file that exist with a wider mode.
void keepSettingsPrivate();

// Installs the program's translation file and Qt's own Chinese texts once; silent when one does
// not load.
void loadTranslation();
