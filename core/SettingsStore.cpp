#include "core/SettingsStore.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "disk/DurableName.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QtDebug>

namespace {
SettingsStore* heldStore = nullptr;

// Runs in the application object's destructor, while Qt still works.
void releaseStore()
{
    delete heldStore;
}
} // namespace

SettingsStore* SettingsStore::instance()
{
    if (!heldStore) {
        heldStore = new SettingsStore;
        static bool releasedWithTheApplication = false;
        if (!releasedWithTheApplication && QCoreApplication::instance()) {
            qAddPostRoutine(releaseStore);
            releasedWithTheApplication = true;
        }
    }
    Q_ASSERT(QThread::currentThread() == heldStore->thread());
    return heldStore;
}

void SettingsStore::reopenForTesting()
{
    delete heldStore;
}

SettingsStore::SettingsStore()
    : _settings(std::make_unique<QSettings>(QString::fromLatin1(kOrganisation), settingsApplicationName()))
{
    _writeTimer.setSingleShot(true);
    _writeTimer.setInterval(kWriteDelayMs);
    connect(&_writeTimer, &QTimer::timeout, this, &SettingsStore::flush);
}

SettingsStore::~SettingsStore()
{
    flush();
    if (heldStore == this) {
        heldStore = nullptr;
    }
}

QString SettingsStore::fileName() const
{
    return _settings->fileName();
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    _changes.insert(key, value);
    if (!QCoreApplication::instance()) {
        flush();
    } else if (!_writeTimer.isActive()) {
        // Not restarted by later changes: a steady stream of them is still written every so often.
        _writeTimer.start();
    }
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    const auto changed = _changes.constFind(key);
    return changed != _changes.cend() ? changed.value() : _settings->value(key, defaultValue);
}

void SettingsStore::flush()
{
    _writeTimer.stop();
    if (_changes.isEmpty()) {
        return;
    }
    for (auto change = _changes.cbegin(); change != _changes.cend(); ++change) {
        _settings->setValue(change.key(), change.value());
    }
    _changes.clear();
    // Made private before the first write, so the store is never open to others (QSettings makes
    // folders 0777 and new files 0666 less the umask). It replaces the file through a temporary one
    // that takes the old file's mode, so later writes keep 0600. Folders left open by an earlier
    // run are closed at start.
    const QString folder = QFileInfo(_settings->fileName()).absolutePath();
    if (!QFileInfo::exists(folder)) {
        makePrivateFolder(folder);
    }
    _settings->sync();
    makeFilePrivate(_settings->fileName());
    // QSettings flushes the file before it names it; the name is on the disk once its folder is.
    if (_settings->status() == QSettings::NoError) {
        const int error = DurableName::flushFolderOf(QFile::encodeName(_settings->fileName()).constData());
        if (error != 0) {
            qWarning("settings written, their folder not flushed: %s",
                     qUtf8Printable(qt_error_string(error)));
        }
    } else {
        qWarning("settings not written: %d", int(_settings->status()));
    }
}
