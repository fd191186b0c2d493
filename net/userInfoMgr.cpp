/*
 * Stores the user record and token in a singleton made through makeInstance; the destructor
 * unregisters the instance, and both getters return copies.
 */
#include "net/userInfoMgr.h"

#include "core/LazySingleton.h"

#include <QtDebug>

userInfoMgr* userInfoMgr::makeInstance()
{
    return new userInfoMgr;
}

userInfoMgr::~userInfoMgr()
{
    LazySingleton<userInfoMgr>::forget(this);
}

UserInfo userInfoMgr::getUserInfo() const
{
    return _userInfo;
}

void userInfoMgr::setUserInfo(const UserInfo& info)
{
    _userInfo = info;
}

QString userInfoMgr::getToken() const
{
    // The token itself never goes to the log.
    qInfo("getToken m_token:");
    return m_token;
}

void userInfoMgr::setToken(const QString& token)
{
    qInfo("setToken m_token:");
    m_token = token;
}
