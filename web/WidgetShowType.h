#pragma once

#include <QMetaType>

// Window modes of the client: web messages ask for them (web/), the hub applies them (ui/).
enum WIDGET_SHOW_TYPE
{
    WIDGET_SHOW_MIN = 0,
    WIDGET_SHOW_NORMAL = 1,
    WIDGET_SHOW_MAX = 2,
    WIDGET_SHOW_MINI_PLAYER = 3,
};

Q_DECLARE_METATYPE(WIDGET_SHOW_TYPE)
