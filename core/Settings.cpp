#include "core/Settings.h"

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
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
const char kOrganisation[] = "tuvoApplication";

// The folders of the store from the organisation's down to the file's own (the application name
// holds the program folder, so there are several).
QStringList storeFolders(const QString& fileName)
{
    const QString organisation =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QLatin1Char('/') + QLatin1String(kOrganisation));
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
    QSettings settings(QString::fromLatin1(kOrganisation), settingsApplicationName());
    // Made private before the first write, so the store is never open to others (QSettings makes
    // folders 0777 and new files 0666 less the umask). It replaces the file through a temporary one
    // that takes the old file's mode, so later writes keep 0600. Folders left open by an earlier
    // run are closed at start.
    const QString folder = QFileInfo(settings.fileName()).absolutePath();
    if (!QFileInfo::exists(folder)) {
        makePrivateFolder(folder);
    }
    settings.setValue(key, value);
    settings.sync();
    makeFilePrivate(settings.fileName());
}

QVariant readSetting(const QString& key, const QVariant& defaultValue)
{
    QSettings settings(QString::fromLatin1(kOrganisation), settingsApplicationName());
    return settings.value(key, defaultValue);
}

void keepSettingsPrivate()
{
    const QString fileName =
        QSettings(QString::fromLatin1(kOrganisation), settingsApplicationName()).fileName();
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
}
