#pragma once

#include <QMetaType>

// The player's own bookkeeping of what it does, not libVLC's state. It stays "playing" after the
// end of a track; any value but none means a track has been loaded at least once.
enum MUESIC_PLAY_STATUS : int
{
    MUESIC_PLAY_NONE = 0,    // nothing started since the player was made
    MUESIC_PLAY_PLAYING = 1, // a media player was started or resumed
    MUESIC_PLAY_PAUSED = 2,  // paused by the pause toggle
    MUESIC_PLAY_STOPPED = 3  // the media player was released
};

Q_DECLARE_METATYPE(MUESIC_PLAY_STATUS)
