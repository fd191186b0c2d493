#pragma once

#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"

#include <QString>

class QWidget;

// Style sheets of the player buttons that the bottom bar and the mini player share.
namespace PlayerButtonSheets {
// "normal/hover/pressed" picture names under ":/images/"; the pressed one may be left out.
QString button(const QString& pictures);
// Pause pictures while playing, play pictures otherwise.
QString playState(MUESIC_PLAY_STATUS state);
// Empty for a value outside the three play types: the button keeps its look.
QString playType(int type);
QString like(bool liked);
// Gives the button the sheet unless it holds that sheet already: setting a sheet polishes the
// button anew, and the state sheets are set again at every start of a sound.
void apply(QWidget* button, const QString& sheet);
} // namespace PlayerButtonSheets
