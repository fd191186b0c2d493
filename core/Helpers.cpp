#include "core/Helpers.h"

#include "core/AppConfig.h"
#include "core/HardwareAddressCache.h"
#include "core/LogText.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QStringList>
#include <QtDebug>
#include <chrono>

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString pickHardwareAddress(const QList<NetworkInterfaceInfo>& interfaces)
{
    for (const NetworkInterfaceInfo& info : interfaces) {
        if (info.up && info.running && !info.loopBack) {
            return info.hardwareAddress;
        }
    }
    return QString();
}

namespace {
QString walkInterfaces()
{
    QList<NetworkInterfaceInfo> infos;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        infos.append({flags.testFlag(QNetworkInterface::IsUp), flags.testFlag(QNetworkInterface::IsRunning),
                      flags.testFlag(QNetworkInterface::IsLoopBack), iface.hardwareAddress()});
    }
    const QString address = pickHardwareAddress(infos);
    // The address identifies the machine for good: the service gets it, the log does not.
    qDebug("getHostMacAddress strMacAddr:%s", address.isEmpty() ? "none" : "found");
    return address;
}
} // namespace

QString getHostMacAddress()
{
    // Every request asks; the adapters rarely change within a second.
    static HardwareAddressCache cache(walkInterfaces);
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    return cache.address(nowMs);
}

bool hasNewVersion(const QString& serverVersion)
{
    return hasNewVersion(serverVersion, AppConfig::clientVersion());
}

bool hasNewVersion(const QString& serverVersion, const QString& clientVersion)
{
    qInfo("hasNewVersion:%s", qUtf8Printable(LogText::bounded(serverVersion, 64)));
    const QStringList server = serverVersion.split(QLatin1Char('.'));
    const QStringList client = clientVersion.split(QLatin1Char('.'));
    if (server.size() != 3 || client.size() != 3) {
        qCritical("version parts size incorrect");
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int s = server.at(i).toInt(nullptr, 10);
        const int c = client.at(i).toInt(nullptr, 10);
        if (s != c) {
            return s > c;
        }
    }
    return false;
}

bool splitKeyValue(const QString& text, const QString& separator, QString* key, QString* value)
{
    const int at = text.indexOf(separator, 0, Qt::CaseSensitive);
    if (at < 0) {
        qCritical("style:%s doesn't contain : sign", qUtf8Printable(text));
        return false;
    }
    *key = text.left(at).trimmed();
    *value = text.mid(at + 1).trimmed();
    return true;
}

QString formatDuration(int seconds)
{
    if (seconds < 0) {
        return QString();
    }
    return QString::asprintf("%02d:%02d", (seconds % 3600) / 60, seconds % 60);
}
