#pragma once

#include "shell/TuvoAssistWidgetBase.h"

class TuvoSlider;

// The volume pop-up over a volume button: one vertical slider 0..100. It knows nothing of the
// player; the opener passes the volume in and forwards every change.
class TuvoVolumeWidget : public TuvoAssistWidgetBase
{
    Q_OBJECT
public:
    TuvoVolumeWidget(int volume, QWidget* parent);

    TuvoSlider* volumeSlider() const { return _volumeSlider; }
    // Centred over the volume button, its bottom row 6 px above the button's top row, kept within
    // the button's screen.
    void placeAbove(const QWidget* button);

signals:
    void signal_volumeChange(int);

private slots:
    void slot_sliderValueChanged(int _value);

private:
    TuvoSlider* _volumeSlider;
};
