#include "net/LoginInfo.h"

#include "core/JsonEntity.h"
#include "core/Settings.h"
#include "platform/system/DataProtector.h"

#include <QJsonObject>
#include <QtDebug>

namespace {
// What DataProtector writes: "v1:" + canonical base64 of nonce (12 bytes), cipher text (one byte at
// least: an empty password is never stored) and tag (16 bytes). A clear password written before
// protection may begin with "v1:" too; only a value of exactly this form is taken for a protected
// one. Such a value that does not authenticate (its key is gone) cannot be recovered.
bool hasProtectedForm(const QString& value)
{
    const int prefixLength = 3;
    const int leastBytes = 12 + 1 + 16;
    if (!DataProtector::isProtected(value)) {
        return false;
    }
    const QString encodedText = value.mid(prefixLength);
    for (const QChar c : encodedText) {
        if (c.unicode() > 0x7f) {
            return false;
        }
    }
    const QByteArray encoded = encodedText.toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() >= leastBytes && decoded.decoded.toBase64() == encoded;
}
} // namespace

void LoginInfo::fromJson(const QJsonValue& value, LoginInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("username")), &out->username);
    jsonValueToString(object.value(QStringLiteral("password")), &out->password);
    jsonValueToInt(object.value(QStringLiteral("shouldRememberPassword")), &out->shouldRememberPassword);
    jsonValueToInt(object.value(QStringLiteral("shouldAutoLogin")), &out->shouldAutoLogin);
}

QJsonValue LoginInfo::toJson(const LoginInfo& info)
{
    QJsonObject object;
    object.insert(QStringLiteral("username"), toJsonValue(info.username));
    object.insert(QStringLiteral("password"), toJsonValue(info.password));
    object.insert(QStringLiteral("shouldRememberPassword"), toJsonValue(info.shouldRememberPassword));
    object.insert(QStringLiteral("shouldAutoLogin"), toJsonValue(info.shouldAutoLogin));
    return object;
}

LoginInfo LoginInfo::readSaved()
{
    LoginInfo info;
    const QString text = readSetting(QString::fromLatin1(settingKey())).toString();
    if (text.isEmpty() || !parseJsonEntity<LoginInfo>(text, &info)) {
        return info;
    }
    if (info.password.isEmpty()) {
        return info;
    }
    if (hasProtectedForm(info.password)) {
        QByteArray clear;
        if (!DataProtector().unprotect(info.password, &clear)) {
            qWarning("saved login: remembered password cannot be recovered");
            info.password.clear();
            return info;
        }
        info.password = QString::fromUtf8(clear);
        return info;
    }
    // Written before passwords were protected: use it, and never leave it in clear on disk.
    qInfo("saved login: protecting a clear password");
    writeSaved(info);
    return info;
}

bool LoginInfo::writeSaved(const LoginInfo& info)
{
    LoginInfo stored = info;
    stored.shouldAutoLogin = 0;
    stored.password.clear();
    bool ok = true;
    if (info.shouldRememberPassword == 1 && !info.password.isEmpty()) {
        ok = DataProtector().protect(info.password.toUtf8(), &stored.password);
        if (!ok) {
            qWarning("saved login: password not remembered, protection failed");
            stored.password.clear();
        }
    }
    writeSetting(QString::fromLatin1(settingKey()), toJsonText(stored));
    // Rare, and what the user asked to keep (or a clear password to take off the disk): at once.
    flushSettings();
    return ok;
}
