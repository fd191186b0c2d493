#pragma once

#include <QList>
#include <QString>

// 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
QString md5Hex(const QString& text);

struct NetworkInterfaceInfo
{
    bool up = false;
    bool running = false;
    bool loopBack = false;
    QString hardwareAddress;
};

// The hardware address of the first interface that is up, running and not a loopback, or "".
QString pickHardwareAddress(const QList<NetworkInterfaceInfo>& interfaces);
// Remembered for up to a second.
QString getHostMacAddress();

// Whether the service's "major.minor.patch" is newer than the client's own version.
bool hasNewVersion(const QString& serverVersion);
bool hasNewVersion(const QString& serverVersion, const QString& clientVersion);

bool splitKeyValue(const QString& text, const QString& separator, QString* key, QString* value);

// "mm:ss" with whole hours dropped; "" for a negative number of seconds.
QString formatDuration(int seconds);
