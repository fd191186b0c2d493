#pragma once

#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"
#include "media/soundInfoEntity.h"
#include "shell/BaseMainWidget.h"
#include "web/WidgetShowType.h"

#include <QPointer>
#include <QScopedPointer>

class TuvoMediaManager;
class TuvoVolumeWidget;

namespace Ui {
class TuvoMiniPlayWidget;
}

// The small frameless window that stands in for the main window in mini mode: cover and name at
// rest, previous / play / next while the mouse is over it, play type, like and volume at the right,
// close and back to the full window at the far right. It follows the media manager's signals as
// the bottom bar does (also while hidden) and drives it. Main thread only. Owns its form; the
// volume pop-up deletes itself and is held guarded; the media manager is its singleton's.
class TuvoMiniPlayWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TuvoMiniPlayWidget(QWidget* parent = nullptr);
    ~TuvoMiniPlayWidget() override;

    TuvoVolumeWidget* volumeWidget() const;
    const soundInfoEntity& currentSound() const { return _currentSound; }

signals:
    void signal_clickWidgetShowType(WIDGET_SHOW_TYPE);

private slots:
    void on_pushButtonClose_clicked();
    void on_pushButtonChangeModel_clicked();
    void slot_updatePlayTypePic();
    void slot_startPlayMusic(soundInfoEntity _currItem);
    void slot_updatePlayStates(MUESIC_PLAY_STATUS _playState);
    void slot_updateLikePic(bool _likeFlag);
    void slot_closeVolumeWidget();
    void slot_volumeChange(int);
    void slot_enterWidget();
    void slot_leaveWidget();
    void on_pushButtonVolume_clicked();
    void on_pushButtonLike_clicked();
    void on_pushButtonPlayType_clicked();
    void slot_playListClear();

private:
    void initWidget();

    QScopedPointer<Ui::TuvoMiniPlayWidget> ui;
    TuvoMediaManager* _mediaManager = nullptr;
    QPointer<TuvoVolumeWidget> _volumeWidget;
    soundInfoEntity _currentSound;
};
