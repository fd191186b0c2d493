#pragma once

#include <QMetaType>

// The close prompt's answers: what the main window's close button does.
enum TUVO_CLOSE_TYPE
{
    TUVO_CLOSE_CANCEL = 0,
    TUVO_CLOSE_HIDE = 1,
    TUVO_CLOSE_EXIT = 2,
};

Q_DECLARE_METATYPE(TUVO_CLOSE_TYPE)
