#pragma once

#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"
#include "media/soundInfoEntity.h"
#include "shell/BaseWidget.h"
#include "web/WebPageType.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class MusicListWidget;
class TuvoMediaManager;
class TuvoSlider;
class TuvoVolumeWidget;

// The playback strip along the bottom of the main window: cover, name, time and position of the
// current sound, the transport, like, delete, play type, volume and play-list buttons. It keeps
// only a copy of the current sound and the last page type; everything else it learns from the
// media manager, and every click goes to it. It opens and closes its two pop-ups, the play list
// and the volume.
class TuvoWidgetBottom : public BaseWidget
{
    Q_OBJECT
public:
    TuvoWidgetBottom(TuvoMediaManager* mediaManager, QWidget* parent = nullptr);

    void setWebPageType(WEB_PAGE_TYPE type);
    void updateMusicInfoPic(bool _isMusicInfo);
    // The list button's open / closed picture.
    void setPlayListOpen(bool open);
    void closePlayListWidget();
    // The play list and the volume pop-up, when open.
    void closePopups();
    QString buildSliderStyleSheet() const;

    TuvoVolumeWidget* volumeWidget() const;
    MusicListWidget* playListWidget() const;

signals:
    void signal_playMusicChange(QString _name);
    void signal_clickMusicInfo(QString _musicId);
    void signal_webGotoBack(bool _gotoFlag);
    void signal_skipWebPage(WEB_PAGE_TYPE);

public slots:
    void slot_clickBlankArea();
    void slot_closePlayListWidget();
    void slot_updatePlayTypePic();

private slots:
    void slot_updatePlayProgress(QString _timeStr, int _progress);
    void slot_startPlayMusic(soundInfoEntity _currItem);
    void slot_updatePlayStates(MUESIC_PLAY_STATUS _playState);
    void slot_updateLikePic(bool _likeFlag);
    void slot_sliderValueChanged(int _valeu);
    void slot_closeVolumeWidget();
    void slot_volumeChange(int);
    void slot_playListClear();
    void on_pushButtonPlayType_clicked();
    void on_pushButtonLike_clicked();
    void on_pushButtonDelete_clicked();
    void on_pushButtonPlayList_clicked();
    void on_pushButtonVolume_clicked();
    void on_pushButtonPlayPic_clicked();

private:
    void buildForm();
    void initWidget();
    QPushButton* addButton(QWidget* parent, const char* name, int width, int height, const QString& pictures);

    TuvoMediaManager* _mediaManager;
    QPointer<MusicListWidget> _musicListWidget;
    QPointer<TuvoVolumeWidget> _volumeWidget;
    soundInfoEntity _currentSound;
    WEB_PAGE_TYPE _pageType = WEB_PAGE_INDEX;

    QPushButton* _pushButtonPrev = nullptr;
    QPushButton* _pushButtonPlay = nullptr;
    QPushButton* _pushButtonNext = nullptr;
    QWidget* _widgetPicBackW = nullptr;
    QWidget* _widgetPicBack = nullptr;
    QPushButton* _pushButtonPlayPic = nullptr;
    QLabel* _labelMusicName = nullptr;
    TuvoSlider* _playTimeSlider = nullptr;
    QLabel* _labelTime = nullptr;
    QWidget* _widgetRight = nullptr;
    QPushButton* _pushButtonPlayType = nullptr;
    QPushButton* _pushButtonLike = nullptr;
    QPushButton* _pushButtonDelete = nullptr;
    QPushButton* _pushButtonVolume = nullptr;
    QPushButton* _pushButtonPlayList = nullptr;
};
