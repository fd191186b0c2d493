/*
 * Builds and drives the playback bar. Its widgets are made in code, scaled and then wired so that
 * the media manager's signals repaint the cover, name, time, slider, play, like and play-type
 * pictures, while button clicks and slider moves go back to the manager as requests. The bar keeps
 * a copy of the current sound, whose id and like flag decide what the like, delete and cover
 * clicks ask for. The play list and volume pop-ups are held in guarded pointers, so each is open
 * at most once and reads as null once closed or destroyed.
 */
#include "ui/TuvoWidgetBottom.h"

#include "core/LogText.h"
#include "media/TuvoMediaManager.h"
#include "shell/NetworkImageReplyHolder.h"
#include "shell/ShownText.h"
#include "shell/TuvoSlider.h"
#include "shell/TuvoVolumeWidget.h"
#include "ui/MusicListWidget.h"
#include "ui/PlayerButtonSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// The style-sheet section the cover picture is written into. It selects by the object name that
// buildForm gives the cover widget, so renaming that widget breaks both the cover download and the
// reset to the default cover.
const QString kCoverSection = QStringLiteral("QWidget#widgetPicBack");
// Shown again when the play list is cleared; it is the same resource that buildForm puts into the
// cover's first style sheet.
const QString kDefaultCover = QStringLiteral(":/images/play_moren.png");
const int kPlayListCloseDelayMs = 200;

// Font for the bar's labels at the given point size; callers use 9 for the name and 8 for the
// time.
QFont yaHei(int points)
{
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(points);
    return font;
}

} // namespace

// Order matters here. The form must exist before it is scaled and wired, and the slider's extra
// rules are appended to the sheet buildForm set, so they come after it; initWidget then scales the
// children.
TuvoWidgetBottom::TuvoWidgetBottom(TuvoMediaManager* mediaManager, QWidget* parent)
    : BaseWidget(parent), _mediaManager(mediaManager)
{
    buildForm();
    scaleWidget(this, false);
    // An id of "0" makes delete and the cover button do nothing, because both act only on ids
    // above zero.
    _currentSound.id = QStringLiteral("0");

    // The play, like and play-type pictures change only when the manager reports back through
    // these signals, never directly on a click.
    connect(_mediaManager, &TuvoMediaManager::signal_startPlayMusic, this,
            &TuvoWidgetBottom::slot_startPlayMusic);
    connect(_mediaManager, &TuvoMediaManager::signal_updatePlayProgress, this,
            &TuvoWidgetBottom::slot_updatePlayProgress);
    connect(_mediaManager, &TuvoMediaManager::signal_updatePlayStates, this,
            &TuvoWidgetBottom::slot_updatePlayStates);
    connect(_mediaManager, &TuvoMediaManager::signal_updateLikePic, this,
            &TuvoWidgetBottom::slot_updateLikePic);
    connect(_mediaManager, &TuvoMediaManager::signal_changePlayType, this,
            &TuvoWidgetBottom::slot_updatePlayTypePic);
    connect(_mediaManager, &TuvoMediaManager::signal_playListClear, this,
            &TuvoWidgetBottom::slot_playListClear);
    // Transport clicks go straight to the manager; the bar does nothing else with them.
    connect(_pushButtonPlay, &QPushButton::clicked, _mediaManager,
            &TuvoMediaManager::slot_clickePushButtonPlay);
    connect(_pushButtonNext, &QPushButton::clicked, _mediaManager, &TuvoMediaManager::slot_playOverThenNext);
    connect(_pushButtonPrev, &QPushButton::clicked, _mediaManager, &TuvoMediaManager::slot_mediaPlayLast);

    // Positions are per mille of the track.
    _playTimeSlider->setMaximum(1000);
    // With a range of 0 to 1000, a value of 250 is a quarter of the way through the track.
    _playTimeSlider->setMinimum(0);
    // A drag seeks at every move. setValue does not emit sliderMoved, so the progress tick's own
    // updates do not seek back.
    connect(_playTimeSlider, &QSlider::sliderMoved, this, &TuvoWidgetBottom::slot_sliderValueChanged);
    connect(_playTimeSlider, &TuvoSlider::signal_tuvoSliderClicked, this,
            &TuvoWidgetBottom::slot_sliderValueChanged);
    // buildSliderStyleSheet appends to the current sheet, so it is applied only once here; a
    // second call would repeat the handle and groove rules.
    _playTimeSlider->setStyleSheet(buildSliderStyleSheet());
    initWidget();
}

// Makes a fixed-size push button under parent that takes no keyboard focus, with its state
// pictures given to PlayerButtonSheets::button as one name list.
QPushButton* TuvoWidgetBottom::addButton(QWidget* parent, const char* name, int width, int height,
                                         const QString& pictures)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(width, height);
    button->setStyleSheet(PlayerButtonSheets::button(pictures));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TuvoWidgetBottom::buildForm()
{
    setObjectName(QStringLiteral("TuvoWidgetBottom"));
    setWindowTitle(QStringLiteral("Form"));
    // The bar is built at 1000 by 60 before the constructor scales it.
    resize(1000, 60);
    setStyleSheet(QStringLiteral("QWidget#TuvoWidgetBottom\n{\nborder-top:1px solid #e8e8e8;\n}"));
    // Three parts sit side by side: the transport on the left, the info column taking all spare
    // width (stretch 1), and the fixed 211 by 60 right group.
    auto* barLayout = new QHBoxLayout(this);
    barLayout->setObjectName(QStringLiteral("horizontalLayout_6"));
    barLayout->setSpacing(20);
    barLayout->setContentsMargins(0, 0, 0, 0);

    auto* widgetLeft = new QWidget(this);
    widgetLeft->setObjectName(QStringLiteral("widgetLeft"));
    auto* leftLayout = new QHBoxLayout(widgetLeft);
    leftLayout->setObjectName(QStringLiteral("horizontalLayout_5"));
    leftLayout->setSpacing(20);
    leftLayout->setContentsMargins(25, 0, 0, 0);
    _pushButtonPrev = addButton(widgetLeft, "pushButtonPrev", 39, 39, QStringLiteral("last2/last1/last3"));
    _pushButtonPlay = addButton(widgetLeft, "pushButtonPlay", 43, 43, QStringLiteral("play2/play1/play3"));
    _pushButtonNext = addButton(widgetLeft, "pushButtonNext", 39, 39, QStringLiteral("next2/next1/next3"));
    leftLayout->addWidget(_pushButtonPrev);
    leftLayout->addWidget(_pushButtonPlay);
    leftLayout->addWidget(_pushButtonNext);

    auto* widgetPlayInfo = new QWidget(this);
    widgetPlayInfo->setObjectName(QStringLiteral("widgetPlayInfo"));
    auto* infoLayout = new QHBoxLayout(widgetPlayInfo);
    infoLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    infoLayout->setSpacing(10);
    // The cover is three nested widgets: a 44-pixel frame with a 2-pixel white border and 2-pixel
    // margins, the 40-pixel cover whose border-image is the picture, and a 40-pixel button over
    // it; 44 minus 2 times 2 leaves exactly 40.
    _widgetPicBackW = new QWidget(widgetPlayInfo);
    _widgetPicBackW->setObjectName(QStringLiteral("widgetPicBackW"));
    _widgetPicBackW->setFixedSize(44, 44);
    _widgetPicBackW->setStyleSheet(
        QStringLiteral("QWidget#widgetPicBackW\n{\nborder-radius:2px;\nborder:2px solid #ffffff;\n}"));
    auto* frameLayout = new QVBoxLayout(_widgetPicBackW);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    _widgetPicBack = new QWidget(_widgetPicBackW);
    _widgetPicBack->setObjectName(QStringLiteral("widgetPicBack"));
    _widgetPicBack->setFixedSize(40, 40);
    _widgetPicBack->setStyleSheet(QStringLiteral(
        "QWidget#widgetPicBack\n{\nborder-image: url(:/images/play_moren.png);\nborder-radius:2px;\n}\n"));
    frameLayout->addWidget(_widgetPicBack, 0, Qt::AlignCenter);
    auto* coverLayout = new QVBoxLayout(_widgetPicBack);
    coverLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    coverLayout->setSpacing(0);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    // Lies over the cover and takes every click on it; see on_pushButtonPlayPic_clicked.
    _pushButtonPlayPic = new QPushButton(_widgetPicBack);
    _pushButtonPlayPic->setObjectName(QStringLiteral("pushButtonPlayPic"));
    _pushButtonPlayPic->setFixedSize(40, 40);
    _pushButtonPlayPic->setCursor(Qt::PointingHandCursor);
    _pushButtonPlayPic->setFocusPolicy(Qt::NoFocus);
    coverLayout->addWidget(_pushButtonPlayPic, 0, Qt::AlignCenter);
    infoLayout->addWidget(_widgetPicBackW);

    auto* column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(4);
    // A value of -1 keeps the style's default left and right margins, so only the top (8) and
    // bottom (5) are set. The stretches above and below centre the name and the time row
    // vertically.
    column->setContentsMargins(-1, 8, -1, 5);
    column->addStretch();
    _labelMusicName = new QLabel(QStringLiteral("Tuvo"), widgetPlayInfo);
    _labelMusicName->setObjectName(QStringLiteral("labelMusicName"));
    // Names come from the service: never rich text.
    _labelMusicName->setTextFormat(Qt::PlainText);
    _labelMusicName->setFont(yaHei(9));
    _labelMusicName->setStyleSheet(QStringLiteral("color:#666666;"));
    column->addWidget(_labelMusicName);
    auto* timeRow = new QHBoxLayout;
    timeRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    timeRow->setSpacing(6);
    _playTimeSlider = new TuvoSlider(widgetPlayInfo);
    _playTimeSlider->setObjectName(QStringLiteral("playTimeSlider"));
    _playTimeSlider->setOrientation(Qt::Horizontal);
    // On the 0 to 1000 range this makes a page step one per mille.
    _playTimeSlider->setPageStep(1);
    _playTimeSlider->setFocusPolicy(Qt::NoFocus);
    QFont sliderFont = _playTimeSlider->font();
    sliderFont.setPointSize(8);
    _playTimeSlider->setFont(sliderFont);
    // Base sheet for the filled and empty parts of the bar. The constructor appends the handle and
    // groove rules to it through buildSliderStyleSheet.
    _playTimeSlider->setStyleSheet(QStringLiteral(
        "QSlider{border-color:#bcbcbc;border-radius:2px;}"
        "QSlider::sub-page:horizontal{background:qlineargradient(spread:pad,x1:0,y1:0.2,x2:1,y2:1,"
        "stop:0 #21be8e,stop:1 #21be80);border-radius:2px;}"
        "QSlider::add-page:horizontal{background:rgb(230,230,230);border:0px;height:12px;border-radius:2px;"
        "}"));
    _labelTime = new QLabel(QStringLiteral("00:00/00:00"), widgetPlayInfo);
    _labelTime->setObjectName(QStringLiteral("labelTime"));
    // The fixed width keeps the slider's length constant whatever time text is shown.
    _labelTime->setFixedSize(95, 15);
    _labelTime->setFont(yaHei(8));
    _labelTime->setStyleSheet(QStringLiteral("color:#999999;"));
    _labelTime->setAlignment(Qt::AlignCenter);
    timeRow->addWidget(_playTimeSlider);
    timeRow->addWidget(_labelTime);
    column->addLayout(timeRow);
    column->addStretch();
    infoLayout->addLayout(column, 1);

    _widgetRight = new QWidget(this);
    _widgetRight->setObjectName(QStringLiteral("widgetRight"));
    _widgetRight->setFixedSize(211, 60);
    auto* rightLayout = new QHBoxLayout(_widgetRight);
    rightLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    rightLayout->setSpacing(10);
    rightLayout->setContentsMargins(0, 0, 10, 0);
    _pushButtonPlayType =
        addButton(_widgetRight, "pushButtonPlayType", 15, 15, QStringLiteral("type5/type6/type65"));
    _pushButtonLike = addButton(_widgetRight, "pushButtonLike", 15, 14, QStringLiteral("like3/like4/like4"));
    _pushButtonDelete = addButton(_widgetRight, "pushButtonDelete", 14, 14, QStringLiteral("del1/del2/del3"));
    _pushButtonVolume =
        addButton(_widgetRight, "pushButtonVolume", 14, 14, QStringLiteral("shengyin1/shengyin2/shengyin2"));
    _pushButtonPlayList =
        addButton(_widgetRight, "pushButtonPlayList", 38, 18, QStringLiteral("list3/list4/list4"));
    rightLayout->addWidget(_pushButtonPlayType);
    rightLayout->addWidget(_pushButtonLike);
    rightLayout->addWidget(_pushButtonDelete);
    rightLayout->addWidget(_pushButtonVolume);
    rightLayout->addSpacing(5);
    rightLayout->addWidget(_pushButtonPlayList);

    barLayout->addWidget(widgetLeft);
    barLayout->addWidget(widgetPlayInfo, 1);
    barLayout->addWidget(_widgetRight);

    connect(_pushButtonPlayType, &QPushButton::clicked, this,
            &TuvoWidgetBottom::on_pushButtonPlayType_clicked);
    connect(_pushButtonLike, &QPushButton::clicked, this, &TuvoWidgetBottom::on_pushButtonLike_clicked);
    connect(_pushButtonDelete, &QPushButton::clicked, this, &TuvoWidgetBottom::on_pushButtonDelete_clicked);
    connect(_pushButtonPlayList, &QPushButton::clicked, this,
            &TuvoWidgetBottom::on_pushButtonPlayList_clicked);
    connect(_pushButtonVolume, &QPushButton::clicked, this, &TuvoWidgetBottom::on_pushButtonVolume_clicked);
    connect(_pushButtonPlayPic, &QPushButton::clicked, this, &TuvoWidgetBottom::on_pushButtonPlayPic_clicked);
    // Starts with the musicInfoMax picture, which matches the default page type WEB_PAGE_INDEX.
    updateMusicInfoPic(false);
}

// Calls scaleWidget with true on each fixed-size child, after the constructor has scaled the bar
// itself; the name label and the slider are not in the list.
void TuvoWidgetBottom::initWidget()
{
    for (QWidget* w : {_widgetPicBack, _widgetPicBackW, static_cast<QWidget*>(_labelTime),
                       static_cast<QWidget*>(_pushButtonPlayPic), static_cast<QWidget*>(_pushButtonNext),
                       static_cast<QWidget*>(_pushButtonPlay), static_cast<QWidget*>(_pushButtonPlayType),
                       static_cast<QWidget*>(_pushButtonPrev), static_cast<QWidget*>(_pushButtonDelete),
                       static_cast<QWidget*>(_pushButtonLike), static_cast<QWidget*>(_pushButtonVolume),
                       static_cast<QWidget*>(_pushButtonPlayList), _widgetRight}) {
        scaleWidget(w, true);
    }
    _currentSound.id = QStringLiteral("0");
}

// Adds the handle and groove rules to the slider's current sheet, with every pixel size passed
// through scaledRound. The handle is scaledRound(10) wide, and its negative margins of
// scaledRound(5) on every side let it stand past the 2-pixel groove, which is inset by
// scaledRound(4) at each end.
QString TuvoWidgetBottom::buildSliderStyleSheet() const
{
    return _playTimeSlider->styleSheet() +
           QStringLiteral("QSlider::handle:horizontal {border: 0px ;border-image: url(:/images/slider.png);"
                          "width: %1px;margin: -%2px -%3px -%4px -%5px;}")
               .arg(scaledRound(10))
               .arg(scaledRound(5))
               .arg(scaledRound(5))
               .arg(scaledRound(5))
               .arg(scaledRound(5)) +
           QStringLiteral("QSlider::groove:horizontal {border: 1px solid #999999;height: 2px;margin: 0px 0;"
                          "border-radius: 2px;left: %1px; right: %2px;}")
               .arg(scaledRound(4))
               .arg(scaledRound(4));
}

// On a sound or MV info page the cover button's hover picture becomes musicInfoMin, and
// musicInfoMax everywhere else. The stored type also decides what a cover click does.
void TuvoWidgetBottom::setWebPageType(WEB_PAGE_TYPE type)
{
    _pageType = type;
    updateMusicInfoPic(type == WEB_PAGE_MV_INFO || type == WEB_PAGE_SOUND_INFO);
}

void TuvoWidgetBottom::updateMusicInfoPic(bool _isMusicInfo)
{
    const QString picture = _isMusicInfo ? QStringLiteral("musicInfoMin") : QStringLiteral("musicInfoMax");
    // Only hover and pressed show an image. The normal state is transparent, so the cover below
    // stays visible.
    _pushButtonPlayPic->setStyleSheet(
        QStringLiteral("QPushButton{border-radius:2px;background-color:rgba(255,255,255,0);border:none;}"
                       "QPushButton:hover{border-image:url(:/images/%1.png);}"
                       "QPushButton:pressed{border-image:url(:/images/%1.png);}")
            .arg(picture));
    qDebug() << "updateMusicInfoPic _isMusicInfo:" << _isMusicInfo;
}

void TuvoWidgetBottom::setPlayListOpen(bool open)
{
    // Opening sets the list1/list2 pictures and closing goes back to list3/list4; the pop-up code
    // calls this both when the list opens and when it closes.
    _pushButtonPlayList->setStyleSheet(
        PlayerButtonSheets::button(open ? QStringLiteral("list1/list2") : QStringLiteral("list3/list4")));
}

void TuvoWidgetBottom::slot_updatePlayTypePic()
{
    const QString sheet = PlayerButtonSheets::playType(_mediaManager->getPlayType());
    // If playType returns an empty sheet, the old picture stays.
    if (!sheet.isEmpty()) {
        _pushButtonPlayType->setStyleSheet(sheet);
    }
}

void TuvoWidgetBottom::slot_updatePlayProgress(QString _timeStr, int _progress)
{
    // _progress is on the slider's 0 to 1000 scale; the time text is shown as given.
    _labelTime->setText(_timeStr);
    // A held handle stays where the user drags it; the tick would pull it back.
    if (!_playTimeSlider->isSliderDown()) {
        _playTimeSlider->setValue(_progress);
    }
}

void TuvoWidgetBottom::slot_startPlayMusic(soundInfoEntity _currItem)
{
    // From now on the like, delete and cover clicks act on this copy.
    _currentSound = _currItem;
    // The window title and the tray menu show the same bounded name.
    const QString shownName = ShownText::bounded(_currItem.name);
    _labelMusicName->setText(shownName);
    // The item's pic_100 url is loaded into the cover widget under the kCoverSection selector.
    NetworkImageReplyHolder::downloadImage(this, _currItem.pic_100, _widgetPicBack, kCoverSection, false,
                                           QString(), QString());
    // Any nonzero is_like counts as liked; slot_updateLikePic then stores it back as exactly 1 or
    // 0.
    slot_updateLikePic(_currItem.is_like != 0);
    // Listeners get the same bounded name the label shows, not the raw one.
    emit signal_playMusicChange(shownName);
    qDebug(" slot_startPlayMusic name: %s", qUtf8Printable(LogText::bounded(_currItem.name)));
}

void TuvoWidgetBottom::slot_updatePlayStates(MUESIC_PLAY_STATUS _playState)
{
    PlayerButtonSheets::apply(_pushButtonPlay, PlayerButtonSheets::playState(_playState));
    qDebug() << "slot_updatePlayStates _playState:" << static_cast<int>(_playState);
}

// Keeps the stored flag equal to the shown picture, because the like click asks for the opposite
// of the stored flag.
void TuvoWidgetBottom::slot_updateLikePic(bool _likeFlag)
{
    PlayerButtonSheets::apply(_pushButtonLike, PlayerButtonSheets::like(_likeFlag));
    _currentSound.is_like = _likeFlag ? 1 : 0;
}

// Receives both drags and clicks on the 0 to 1000 scale and passes the value on unchanged.
void TuvoWidgetBottom::slot_sliderValueChanged(int _valeu)
{
    _mediaManager->mediaSeek(_valeu);
}

void TuvoWidgetBottom::slot_closeVolumeWidget()
{
    // The guarded pointer is null if the pop-up was already destroyed, hence the check. It is
    // cleared in both cases, so the next volume click opens a new pop-up.
    if (_volumeWidget) {
        _volumeWidget->close();
    }
    _volumeWidget = nullptr;
}

void TuvoWidgetBottom::slot_volumeChange(int volume)
{
    _mediaManager->setVolume(volume);
}

// Puts the bar back to its starting look (position 0, the "Tuvo" name, a zero time and the default
// cover) and asks the manager to reset.
void TuvoWidgetBottom::slot_playListClear()
{
    _playTimeSlider->setValue(0);
    _labelMusicName->setText(QStringLiteral("Tuvo"));
    _labelTime->setText(QStringLiteral("00:00/00:00"));
    _mediaManager->slot_resetApplication();
    NetworkImageReplyHolder::bindResourceImage(_widgetPicBack, kCoverSection, kDefaultCover, false);
}

void TuvoWidgetBottom::on_pushButtonPlayType_clicked()
{
    const int type = _mediaManager->getPlayType();
    // A type from CURRING_PLAY_LOOP_ALL to CURRING_PLAY_RANDOM steps by (type + 1) % 3, so 2
    // becomes 0 and 0 becomes 1. Any other type is set again unchanged, and the picture changes
    // only once the manager emits signal_changePlayType.
    const int next = (type >= CURRING_PLAY_LOOP_ALL && type <= CURRING_PLAY_RANDOM) ? (type + 1) % 3 : type;
    _mediaManager->setPlayType(static_cast<CURRING_PLAY_TYPE>(next));
}

void TuvoWidgetBottom::on_pushButtonLike_clicked()
{
    if (_mediaManager->getPlayStatus() == MUESIC_PLAY_NONE) {
        return;
    }
    // The record keeps what is shown: both change together when the service has taken the like
    // (slot_updateLikePic), so a refused one leaves the next click asking the same again.
    _mediaManager->setSoundLike(_currentSound.id, _currentSound.is_like == 0 ? 1 : 0);
}

void TuvoWidgetBottom::on_pushButtonDelete_clicked()
{
    // toInt gives 0 for "0", an empty id or a non-number, so none of those deletes anything.
    if (_currentSound.id.toInt() > 0) {
        _mediaManager->deleteSound(_currentSound.id);
    }
}

void TuvoWidgetBottom::on_pushButtonPlayList_clicked()
{
    // Only one list pop-up exists at a time: while the guarded pointer is set, clicks do nothing.
    if (_musicListWidget) {
        return;
    }
    _musicListWidget = new MusicListWidget(this);
    // A click outside the list closes it after a delay (see slot_clickBlankArea). Page requests
    // from the list are passed on as this bar's own signal_skipWebPage.
    connect(_musicListWidget, &TuvoAssistWidgetBase::signal_clickBlankArea, this,
            &TuvoWidgetBottom::slot_clickBlankArea);
    connect(_musicListWidget, SIGNAL(signal_skipWebPage(const WEB_PAGE_TYPE)), this,
            SIGNAL(signal_skipWebPage(const WEB_PAGE_TYPE)));
    // Example: with the bar's top-left at global (0, 700), a width of 1000 and a 300 by 400 list,
    // the requested point is (700 + scaledRound(2), 300 + scaledFloor(8)). This is right-aligned
    // with the bar and one list height above its top.
    const QPoint g = mapToGlobal(QPoint(0, 0));
    _musicListWidget->placeNextTo(QPoint(g.x() + width() - _musicListWidget->width() + scaledRound(2),
                                         g.y() - _musicListWidget->height() + scaledFloor(8)),
                                  _pushButtonPlayList);
    _musicListWidget->showAndActivate();
    // The list button keeps its open pictures until closePlayListWidget runs.
    setPlayListOpen(true);
}

void TuvoWidgetBottom::slot_clickBlankArea()
{
    // Later, so that the click that took the activation away finds the pop-up still open and
    // does not open it again.
    QTimer::singleShot(kPlayListCloseDelayMs, this, &TuvoWidgetBottom::slot_closePlayListWidget);
}

void TuvoWidgetBottom::slot_closePlayListWidget()
{
    closePlayListWidget();
}

void TuvoWidgetBottom::closePlayListWidget()
{
    // With no list open, only the button picture is reset; a destroyed list reads as null through
    // the guarded pointer.
    if (_musicListWidget) {
        _musicListWidget->close();
    }
    _musicListWidget = nullptr;
    setPlayListOpen(false);
}

void TuvoWidgetBottom::closePopups()
{
    // Closes both pop-ups; for one that is not open, only its state is reset.
    closePlayListWidget();
    slot_closeVolumeWidget();
}

MusicListWidget* TuvoWidgetBottom::playListWidget() const
{
    // Null when no list is open or the list has been closed or destroyed.
    return _musicListWidget;
}

void TuvoWidgetBottom::on_pushButtonVolume_clicked()
{
    // Only one volume pop-up exists at a time. Unlike the list, a click outside closes it at once,
    // with no delay.
    if (_volumeWidget) {
        return;
    }
    // The pop-up starts at the manager's current volume, and each change goes straight to
    // setVolume through slot_volumeChange.
    _volumeWidget = new TuvoVolumeWidget(_mediaManager->getVolume(), this);
    connect(_volumeWidget, &TuvoAssistWidgetBase::signal_clickBlankArea, this,
            &TuvoWidgetBottom::slot_closeVolumeWidget);
    connect(_volumeWidget, &TuvoVolumeWidget::signal_volumeChange, this,
            &TuvoWidgetBottom::slot_volumeChange);
    _volumeWidget->placeAbove(_pushButtonVolume);
    _volumeWidget->showAndActivate();
}

void TuvoWidgetBottom::on_pushButtonPlayPic_clicked()
{
    // On an info page the cover click asks to go back. Elsewhere it asks for the info page of the
    // current sound, but only when that sound has an id above zero.
    if (_pageType == WEB_PAGE_MV_INFO || _pageType == WEB_PAGE_SOUND_INFO) {
        emit signal_webGotoBack(false);
    } else if (_currentSound.id.toInt() > 0) {
        emit signal_clickMusicInfo(_currentSound.id);
    }
}

TuvoVolumeWidget* TuvoWidgetBottom::volumeWidget() const
{
    // Null when no volume pop-up is open or it has been destroyed.
    return _volumeWidget;
}
