#pragma once

#include <QJsonValue>
#include <QString>

// The login window's saved form, kept as compact JSON under the setting "login/info".
class LoginInfo
{
public:
    static void fromJson(const QJsonValue& value, LoginInfo* out);
    static QJsonValue toJson(const LoginInfo& info);

    // The saved form with the password in clear (empty when it was not remembered or cannot be
    // recovered). A value that still holds a clear password is rewritten protected at once.
    static LoginInfo readSaved();
    // Stores the form; the password only when remembered, and then only in protected form.
    static bool writeSaved(const LoginInfo& info);

    static const char* settingKey() { return "login/info"; }

    QString username;
    QString password;
    int shouldRememberPassword = 0;
    int shouldAutoLogin = 0;
};
