#pragma once

#include <QMetaType>
#include <QString>

// One entry of the current play list, as the play-list pages show it.
struct PlayListItem
{
    QString id; // the sound's id as decimal text
    QString name;
    int like = 0; // 1 when the user likes the sound
    QString len;  // "mm:ss"
};

Q_DECLARE_METATYPE(PlayListItem)
