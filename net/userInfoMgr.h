/*
 * Keeps the logged-in user's record and token; the private constructor leaves makeInstance as the
 * way to build one, and every getter and setter copies by value.
 */
#pragma once

#include "core/SingletonMgrBase.h"
#include "net/UserInfo.h"

#include <QString>

// The logged-in user's record and single-sign-on token; memory only.
class userInfoMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static userInfoMgr* makeInstance();
    ~userInfoMgr() override;

    UserInfo getUserInfo() const;
    void setUserInfo(const UserInfo& info);

    QString getToken() const;
    void setToken(const QString& token);

private:
    userInfoMgr() = default;

    UserInfo _userInfo;
    QString m_token;
};
