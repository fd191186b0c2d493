#pragma once

#include "core/JsonEntity.h"
#include "media/EntityResponse.h"
#include "net/TokenInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The results of the ringtone module's replies.
class BellLogId
{
public:
    static void fromJson(const QJsonValue& value, BellLogId* out)
    {
        jsonValueToInt(value.toObject().value(QStringLiteral("log_id")), &out->log_id);
    }

    int log_id = 0;
};

class BellId
{
public:
    static void fromJson(const QJsonValue& value, BellId* out)
    {
        jsonValueToString(value.toObject().value(QStringLiteral("bells_id")), &out->bells_id);
    }

    QString bells_id;
};

class BellDownload
{
public:
    static void fromJson(const QJsonValue& value, BellDownload* out)
    {
        const QJsonObject object = value.toObject();
        jsonValueToString(object.value(QStringLiteral("name")), &out->name);
        jsonValueToString(object.value(QStringLiteral("source")), &out->source);
    }

    QString name;
    QString source; // hexadecimal AES cipher text of the file's address
};

class UploadToken
{
public:
    static void fromJson(const QJsonValue& value, UploadToken* out)
    {
        TokenInfo::fromJson(value.toObject().value(QStringLiteral("data")), &out->data);
    }

    TokenInfo data;
};

class UserCoins
{
public:
    static void fromJson(const QJsonValue& value, UserCoins* out)
    {
        jsonValueToInt(value.toObject().value(QStringLiteral("coins")), &out->coins);
    }

    int coins = 0;
};

using BellLogIdResponse = EntityResponse<BellLogId>;
using BellIdResponse = EntityResponse<BellId>;
using BellDownloadResponse = EntityResponse<BellDownload>;
using UploadTokenResponse = EntityResponse<UploadToken>;
using UserCoinsResponse = EntityResponse<UserCoins>;
