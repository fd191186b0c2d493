/*
 * Names each configuration value by a Key and reads it through static accessors, each a one-line
 * call to value. setValue and reset change the values for the whole process. clientVersion and
 * platform are not keys, so they cannot be changed at run time.
 */
#pragma once

#include <QString>

// The compiled-in configuration. The program only reads it; tests may point it at a local service.
class AppConfig
{
public:
    enum Key
    {
        ApiBase,
        WebBase,
        UploadHost,
        ClientSerial,
        BellAddressKey,
        OauthDeviceId,
        InstallerCaFile,
        InstallerLeafSha256,
        // KeyCount is not a value but the number of keys. It sizes the tables in AppConfig.cpp, so
        // it must stay last.
        KeyCount
    };

    static QString value(Key key);
    static void setValue(Key key, const QString& value);
    static void reset();

    static QString apiBase() { return value(ApiBase); }
    static QString webBase() { return value(WebBase); }
    static QString uploadHost() { return value(UploadHost); }
    static QString clientSerial() { return value(ClientSerial); }
    static QString bellAddressKey() { return value(BellAddressKey); }
    static QString oauthDeviceId() { return value(OauthDeviceId); }
    static QString installerCaFile() { return value(InstallerCaFile); }
    static QString installerLeafSha256() { return value(InstallerLeafSha256); }

    static QString clientVersion();
    static QString platform();
};
