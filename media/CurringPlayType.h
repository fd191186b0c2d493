#pragma once

#include <QMetaType>

// What follows a track. Any other value chooses nothing.
enum CURRING_PLAY_TYPE : int
{
    CURRING_PLAY_LOOP_ALL = 0, // next entry in play order, the last followed by the first
    CURRING_PLAY_LOOP_ONE = 1, // the current entry again
    CURRING_PLAY_RANDOM = 2    // a random entry
};

Q_DECLARE_METATYPE(CURRING_PLAY_TYPE)
