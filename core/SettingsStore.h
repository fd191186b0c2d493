#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <memory>

class QSettings;

// The client's one settings store, held for the life of the application object: a change is kept
// in memory and written within kWriteDelayMs together with those that follow it, and whatever is
// left is written when the application object goes (or at flush). A kill loses at most that last
// moment and never tears the file, which QSettings replaces whole. Its folders are 0700 and its
// file 0600. Main thread only; without an application object every change is written at once.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 500;
    // The store's organisation name; its application name is settingsApplicationName().
    static constexpr char kOrganisation[] = "tuvoApplication";

    // Made on first use; deleted, after a last write, with the application object.
    static SettingsStore* instance();

    void setValue(const QString& key, const QVariant& value);
    QVariant value(const QString& key, const QVariant& defaultValue) const;
    // Writes what has changed now; nothing when nothing has.
    void flush();
    QString fileName() const;
    // Writes what is left and closes the store; the next use opens it afresh from the file.
    static void reopenForTesting();

    // Writes what is left; only the application object's end deletes the store.
    ~SettingsStore() override;

private:
    SettingsStore();

    std::unique_ptr<QSettings> _settings;
    // Changes not yet given to QSettings, which would write them at the next turn of the event loop.
    QMap<QString, QVariant> _changes;
    QTimer _writeTimer;
};
