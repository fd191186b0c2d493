/*
 * Keeps one process-wide table holding each configuration key's current string, filled from the
 * build's compiled-in values the first time it is used. value reads it under a shared lock.
 * setValue and reset take the exclusive lock, and reset refills every entry from the build values.
 */
#include "core/AppConfig.h"

#include "TuvoBuildConfig.h"

#include <QReadWriteLock>
#include <array>

namespace {
// The entries must stay in the same order as AppConfig::Key, because a key's number indexes both
// this array and current.
const std::array<const char*, AppConfig::KeyCount> kCompiledIn = {
    TUVO_API_BASE,         TUVO_WEB_BASE,        TUVO_UPLOAD_HOST,       TUVO_CLIENT_SERIAL,
    TUVO_BELL_ADDRESS_KEY, TUVO_OAUTH_DEVICE_ID, TUVO_INSTALLER_CA_FILE, TUVO_INSTALLER_LEAF_SHA256,
};

struct Values
{
    QReadWriteLock lock;
    std::array<QString, AppConfig::KeyCount> current;
    Values() { fill(); }
    void fill()
    {
        for (int i = 0; i < AppConfig::KeyCount; ++i) {
            current[i] = QString::fromUtf8(kCompiledIn[i]);
        }
    }
};

// Read from the browser UI thread too, hence the lock.
Values& values()
{
    // This local static is built on the first call, and C++ makes that construction happen once
    // even when threads race.
    static Values v;
    return v;
}
} // namespace

QString AppConfig::value(Key key)
{
    QReadLocker lock(&values().lock);
    return values().current[key];
}

void AppConfig::setValue(Key key, const QString& value)
{
    QWriteLocker lock(&values().lock);
    values().current[key] = value;
}

void AppConfig::reset()
{
    QWriteLocker lock(&values().lock);
    values().fill();
}

QString AppConfig::clientVersion()
{
    return QStringLiteral(TUVO_CLIENT_VERSION);
}

QString AppConfig::platform()
{
    return QStringLiteral("windows");
}
