#pragma once

#include <QMetaType>

// The categories of the search pop-up's quick results.
enum SEARCH_MUSIC_TYPE
{
    SEARCH_MUSIC_SOUND = 0,
    SEARCH_MUSIC_CHANNEL = 1,
    SEARCH_MUSIC_TV = 2,
    SEARCH_MUSIC_BELL = 3,
};

Q_DECLARE_METATYPE(SEARCH_MUSIC_TYPE)
