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

signals:
    void signal_volumeChange(int);

private slots:
    void slot_sliderValueChanged(int _value);

private:
    TuvoSlider* _volumeSlider;
};
