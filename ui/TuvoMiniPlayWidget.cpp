#include "ui/TuvoMiniPlayWidget.h"

#include "core/LazySingleton.h"
#include "core/LogText.h"
#include "media/TuvoMediaManager.h"
#include "shell/NetworkImageReplyHolder.h"
#include "shell/ShownText.h"
#include "shell/SystemTray.h"
#include "shell/TuvoVolumeWidget.h"
#include "ui/PlayerButtonSheets.h"
#include "ui/TuvoMiniPlayWidgetForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {
const QString kCoverSection = QStringLiteral("QWidget#widgetPicBack");
const QString kDefaultCover = QStringLiteral(":/images/play_moren.png");

// Whether a main window of the client other than this one is on the screen. Tool windows (toasts,
// pop-ups, message boxes) do not count: they go by themselves.
bool anotherWindowShows(const QWidget* self)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != self && window->isVisible() && !window->isMinimized() &&
            window->windowType() == Qt::Window) {
            return true;
        }
    }
    return false;
}
} // namespace

TuvoMiniPlayWidget::TuvoMiniPlayWidget(QWidget* parent)
    : BaseMainWidget(parent), ui(new Ui::TuvoMiniPlayWidget)
{
    ui->setupUi(this);
    QMetaObject::connectSlotsByName(this);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(420, 64);
    setResizable(false);
    scaleWidget(this, true);
    ui->widgetLeft->hide();

    _mediaManager = LazySingleton<TuvoMediaManager>::instance();
    connect(_mediaManager, &TuvoMediaManager::signal_startPlayMusic, this,
            &TuvoMiniPlayWidget::slot_startPlayMusic);
    connect(_mediaManager, &TuvoMediaManager::signal_updatePlayStates, this,
            &TuvoMiniPlayWidget::slot_updatePlayStates);
    connect(_mediaManager, &TuvoMediaManager::signal_updateLikePic, this,
            &TuvoMiniPlayWidget::slot_updateLikePic);
    connect(_mediaManager, &TuvoMediaManager::signal_changePlayType, this,
            &TuvoMiniPlayWidget::slot_updatePlayTypePic);
    connect(_mediaManager, &TuvoMediaManager::signal_playListClear, this,
            &TuvoMiniPlayWidget::slot_playListClear);
    connect(ui->pushButtonPlay, &QPushButton::clicked, _mediaManager,
            &TuvoMediaManager::slot_clickePushButtonPlay);
    connect(ui->pushButtonNext, &QPushButton::clicked, _mediaManager,
            &TuvoMediaManager::slot_playOverThenNext);
    connect(ui->pushButtonPrev, &QPushButton::clicked, _mediaManager, &TuvoMediaManager::slot_mediaPlayLast);
    connect(this, &BaseWidget::signal_enterWidget, this, &TuvoMiniPlayWidget::slot_enterWidget);
    connect(this, &BaseWidget::signal_leaveWidget, this, &TuvoMiniPlayWidget::slot_leaveWidget);

    initWidget();
}

TuvoMiniPlayWidget::~TuvoMiniPlayWidget() = default;

TuvoVolumeWidget* TuvoMiniPlayWidget::volumeWidget() const
{
    return _volumeWidget;
}

void TuvoMiniPlayWidget::initWidget()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->widgetPicBack, ui->pushButtonNext, ui->pushButtonPlay, ui->pushButtonPlayType,
             ui->pushButtonPrev, ui->pushButtonLike, ui->pushButtonVolume, ui->pushButtonChangeModel,
             ui->pushButtonClose}) {
        scaleWidget(w, true);
    }
}

void TuvoMiniPlayWidget::on_pushButtonClose_clicked()
{
    // With no tray to come back from, a hidden client could not be found again.
    if (SystemTray::isAvailable() || anotherWindowShows(this)) {
        hide();
    } else {
        showMinimized();
    }
}

void TuvoMiniPlayWidget::on_pushButtonChangeModel_clicked()
{
    emit signal_clickWidgetShowType(WIDGET_SHOW_NORMAL);
}

void TuvoMiniPlayWidget::slot_updatePlayTypePic()
{
    const QString sheet = PlayerButtonSheets::playType(_mediaManager->getPlayType());
    if (!sheet.isEmpty()) {
        ui->pushButtonPlayType->setStyleSheet(sheet);
    }
}

void TuvoMiniPlayWidget::slot_startPlayMusic(soundInfoEntity _currItem)
{
    _currentSound = _currItem;
    ui->labelMusicName->setText(ShownText::bounded(_currItem.name));
    // Only the newest binding writes: a slow cover of an earlier track never replaces this one.
    NetworkImageReplyHolder::downloadImage(this, _currItem.pic_100, ui->widgetPicBack, kCoverSection, false,
                                           QString(), QString());
    slot_updateLikePic(_currItem.is_like != 0);
    qDebug(" slot_startPlayMusic name: %s", qUtf8Printable(LogText::bounded(_currItem.name)));
}

void TuvoMiniPlayWidget::slot_updatePlayStates(MUESIC_PLAY_STATUS _playState)
{
    PlayerButtonSheets::apply(ui->pushButtonPlay, PlayerButtonSheets::playState(_playState));
    qDebug() << "slot_updatePlayStates _playState:" << static_cast<int>(_playState);
}

void TuvoMiniPlayWidget::slot_updateLikePic(bool _likeFlag)
{
    PlayerButtonSheets::apply(ui->pushButtonLike, PlayerButtonSheets::like(_likeFlag));
    _currentSound.is_like = _likeFlag ? 1 : 0;
}

void TuvoMiniPlayWidget::slot_closeVolumeWidget()
{
    if (_volumeWidget) {
        _volumeWidget->close();
    }
    _volumeWidget = nullptr;
}

void TuvoMiniPlayWidget::slot_volumeChange(int volume)
{
    _mediaManager->setVolume(volume);
}

void TuvoMiniPlayWidget::slot_enterWidget()
{
    ui->widgetLeft->show();
    ui->widgetPlayInfo->hide();
    qDebug(" enterEvent... ");
}

void TuvoMiniPlayWidget::slot_leaveWidget()
{
    ui->widgetLeft->hide();
    ui->widgetPlayInfo->show();
    qDebug(" leaveEvent... ");
}

void TuvoMiniPlayWidget::on_pushButtonVolume_clicked()
{
    if (_volumeWidget) {
        return;
    }
    _volumeWidget = new TuvoVolumeWidget(_mediaManager->getVolume(), this);
    connect(_volumeWidget, &TuvoAssistWidgetBase::signal_clickBlankArea, this,
            &TuvoMiniPlayWidget::slot_closeVolumeWidget);
    connect(_volumeWidget, &TuvoVolumeWidget::signal_volumeChange, this,
            &TuvoMiniPlayWidget::slot_volumeChange);
    _volumeWidget->placeAbove(ui->pushButtonVolume);
    _volumeWidget->showAndActivate();
}

void TuvoMiniPlayWidget::on_pushButtonLike_clicked()
{
    if (_mediaManager->getPlayStatus() == MUESIC_PLAY_NONE) {
        return;
    }
    // The record keeps what is shown: both change together when the service has taken the like
    // (slot_updateLikePic), so a refused one leaves the next click asking the same again.
    _mediaManager->setSoundLike(_currentSound.id, _currentSound.is_like == 0 ? 1 : 0);
}

void TuvoMiniPlayWidget::on_pushButtonPlayType_clicked()
{
    const int type = _mediaManager->getPlayType();
    const int next = (type >= CURRING_PLAY_LOOP_ALL && type <= CURRING_PLAY_RANDOM) ? (type + 1) % 3 : type;
    _mediaManager->setPlayType(static_cast<CURRING_PLAY_TYPE>(next));
}

void TuvoMiniPlayWidget::slot_playListClear()
{
    ui->labelMusicName->setText(QStringLiteral("Tuvo"));
    NetworkImageReplyHolder::bindResourceImage(ui->widgetPicBack, kCoverSection, kDefaultCover, false);
}
