#pragma once

#include <QMetaType>

// The page selector passed between the shell, the web bridge and the ringtone module.
enum WEB_PAGE_TYPE : int
{
    WEB_PAGE_INDEX = 0,
    WEB_PAGE_CHANNEL = 1,
    WEB_PAGE_MV = 2,
    WEB_PAGE_MV_INFO = 3,
    WEB_PAGE_BELL = 4,
    WEB_PAGE_BELL_BUYED = 5,
    WEB_PAGE_BELL_MINE = 6,
    WEB_PAGE_SOUND_UPLOAD = 7,
    WEB_PAGE_SOUND_INFO = 8,
    WEB_PAGE_PAY_MEMBERSHIP = 9,
    WEB_PAGE_PAY_COINS = 10,
    WEB_PAGE_USER_EDIT = 11,
    WEB_PAGE_SEARCH = 12,
};

Q_DECLARE_METATYPE(WEB_PAGE_TYPE)
