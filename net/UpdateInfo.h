#pragma once

#include <QJsonValue>
#include <QString>

// The "result" of the version reply: the newest client version and where its installer lives.
class UpdateInfo
{
public:
    static void fromJson(const QJsonValue& value, UpdateInfo* out);

    QString versions; // "major.minor.patch"
    QString updesp;   // the upgrade description shown in the prompt
    QString loadingimg;
    QString downloadurl; // the installer's address
};
