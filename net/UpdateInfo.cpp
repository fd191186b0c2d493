#include "net/UpdateInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void UpdateInfo::fromJson(const QJsonValue& value, UpdateInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("versions")), &out->versions);
    jsonValueToString(object.value(QStringLiteral("updesp")), &out->updesp);
    jsonValueToString(object.value(QStringLiteral("loadingimg")), &out->loadingimg);
    jsonValueToString(object.value(QStringLiteral("downloadurl")), &out->downloadurl);
}
