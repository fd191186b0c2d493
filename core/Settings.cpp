#include "core/Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

static void initLanguageResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(languages);
        done = true;
    }
}

namespace {
const char kOrganisation[] = "tuvoApplication";
}

QString settingsApplicationName()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("tuvoRemember");
}

void writeSetting(const QString& key, const QVariant& value)
{
    QSettings settings(QString::fromLatin1(kOrganisation), settingsApplicationName());
    settings.setValue(key, value);
    settings.sync();
}

QVariant readSetting(const QString& key, const QVariant& defaultValue)
{
    QSettings settings(QString::fromLatin1(kOrganisation), settingsApplicationName());
    return settings.value(key, defaultValue);
}

void loadTranslation()
{
    initLanguageResources();
    static QTranslator translator;
    if (translator.load(QStringLiteral(":/languages/change_language_CN.qm"), QString(), QString(),
                        QString())) {
        QCoreApplication::installTranslator(&translator);
    }
}
