#include "core/Settings.h"

#include "core/AppPaths.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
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
// The folders of the store from the organisation's down to the file's own (the application name
// holds the program folder, so there are several).
QStringList storeFolders(const QString& fileName)
{
    const QString organisation =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QLatin1Char('/') + QLatin1String(SettingsStore::kOrganisation));
    QString folder = QDir::cleanPath(QFileInfo(fileName).absolutePath());
    QStringList folders;
    while (folder.startsWith(organisation + QLatin1Char('/'))) {
        folders.prepend(folder);
        folder = QFileInfo(folder).absolutePath();
    }
    if (folder == organisation) {
        folders.prepend(folder);
    }
    return folders;
}
} // namespace

QString settingsApplicationName()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("tuvoRemember");
}

void writeSetting(const QString& key, const QVariant& value)
{
    SettingsStore::instance()->setValue(key, value);
}

QVariant readSetting(const QString& key, const QVariant& defaultValue)
{
    return SettingsStore::instance()->value(key, defaultValue);
}

void flushSettings()
{
    SettingsStore::instance()->flush();
}

void keepSettingsPrivate()
{
    const QString fileName = SettingsStore::instance()->fileName();
    for (const QString& folder : storeFolders(fileName)) {
        if (QFileInfo::exists(folder)) {
            makePrivateFolder(folder);
        }
    }
    makeFilePrivate(fileName);
}

void loadTranslation()
{
    initLanguageResources();
    static QTranslator translator;
    if (translator.load(QStringLiteral(":/languages/change_language_CN.qm"), QString(), QString(),
                        QString())) {
        QCoreApplication::installTranslator(&translator);
    }
    // Qt's own texts (the folder dialog's, the buttons of its boxes) in the client's language.
    static QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
}
