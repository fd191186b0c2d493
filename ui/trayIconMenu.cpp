#include "ui/trayIconMenu.h"

#include "shell/BaseWidget.h"

#include <QAction>
#include <QIcon>

namespace {
const int kMenuWidth = 200;
const int kLongestWholeTitle = 15;
const int kCutTitle = 12;

QIcon menuIcon(const char* name)
{
    return QIcon(QStringLiteral(":/images/imagesMenu/%1.png").arg(QLatin1String(name)));
}
} // namespace

trayIconMenu::trayIconMenu(QWidget* parent)
    : QMenu(parent), _scaling(new BaseWidget), _playIcon(menuIcon("play")), _pauseIcon(menuIcon("pause"))
{
    setFixedWidth(_scaling->scaledRound(kMenuWidth));
    setStyleSheet(QStringLiteral("QMenu{background-color: white;border:1px solid #c8c8c8;            "
                                 "border-radius:4px;color:#666666;}            "
                                 "QMenu::item:selected{background-color: #dfdfdf;}"));
    QFont menuFont(QStringLiteral("微软雅黑"), 8);
    menuFont.setWeight(0);
    setFont(menuFont);

    _titleAction = addEntry(this, QStringLiteral("playNane"), "playingMusic", nullptr);
    _playAction = addEntry(this, QStringLiteral("播放"), "play", SIGNAL(signal_clickPlayMusic()));
    _lastAction = addEntry(this, QStringLiteral("上一首"), "lastMusic", SIGNAL(signal_clickPlayMusicLast()));
    _nextAction = addEntry(this, QStringLiteral("下一首"), "nextMusic", SIGNAL(signal_clickPlayMusicNext()));

    _playTypeAction = addEntry(this, QStringLiteral("列表循环"), "loopAll", nullptr);
    _playTypeMenu = new QMenu(this);
    _loopAllAction =
        addCheckable(_playTypeMenu, QStringLiteral("列表循环"), true, SLOT(slot_clickPlayTypeLoopAll()));
    _loopOneAction =
        addCheckable(_playTypeMenu, QStringLiteral("单曲循环"), false, SLOT(slot_clickPlayTypeLoopOne()));
    _randomAction =
        addCheckable(_playTypeMenu, QStringLiteral("随机播放"), false, SLOT(slot_clickPlayTypeRandem()));
    _playTypeAction->setMenu(_playTypeMenu);

    _widgetShowAction = addEntry(this, QStringLiteral("完整模式"), "widgetNol", nullptr);
    _widgetShowMenu = new QMenu(this);
    _showMinAction =
        addCheckable(_widgetShowMenu, QStringLiteral("最小化"), false, SLOT(slot_clickwidgetShowMin()));
    _showNormalAction =
        addCheckable(_widgetShowMenu, QStringLiteral("完整模式"), true, SLOT(slot_clickwidgetShowNormal()));
    _showMiniAction = addCheckable(_widgetShowMenu, QStringLiteral("mini模式"), false,
                                   SLOT(slot_clickwidgetPlayShowMine()));
    _widgetShowAction->setMenu(_widgetShowMenu);

    addSeparator();
    _quitAction = addEntry(this, QStringLiteral("退出"), "quit", SIGNAL(signal_appQuit()));
}

trayIconMenu::~trayIconMenu() = default;

QAction* trayIconMenu::addEntry(QMenu* menu, const QString& text, const char* icon, const char* member)
{
    auto* action = new QAction(menuIcon(icon), text, this);
    menu->addAction(action);
    if (member) {
        connect(action, SIGNAL(triggered(bool)), this, member);
    }
    return action;
}

QAction* trayIconMenu::addCheckable(QMenu* menu, const QString& text, bool checked, const char* member)
{
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    action->setChecked(checked);
    menu->addAction(action);
    connect(action, SIGNAL(triggered(bool)), this, member);
    return action;
}

QList<QAction*> trayIconMenu::playTypeActions() const
{
    return {_loopAllAction, _loopOneAction, _randomAction};
}

QList<QAction*> trayIconMenu::widgetShowActions() const
{
    return {_showMinAction, _showNormalAction, _showMiniAction};
}

QString trayIconMenu::titleText(const QString& name)
{
    QString shown = name;
    if (name.size() > kLongestWholeTitle) {
        int keep = kCutTitle;
        if (name.at(keep - 1).isHighSurrogate()) {
            --keep;
        }
        shown = name.left(keep) + QStringLiteral("...");
    }
    // An action's "&" marks its shortcut letter; the title shows the name as it is.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

void trayIconMenu::slot_updateCurrentMusicName(QString name)
{
    _titleAction->setText(titleText(name));
}

void trayIconMenu::setPlayStatesAction(MUESIC_PLAY_STATUS status)
{
    qDebug("setPlayStatesAction");
    const bool playing = status == MUESIC_PLAY_PLAYING;
    _playAction->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    _playAction->setIcon(playing ? _pauseIcon : _playIcon);
}

void trayIconMenu::setPlayTypeAction(CURRING_PLAY_TYPE type)
{
    for (QAction* action : playTypeActions()) {
        action->setChecked(false);
    }
    qDebug("setPlayTypeAction");
    const struct
    {
        QAction* action;
        const char* icon;
    } marks[] = {{_loopAllAction, "loopAll"}, {_loopOneAction, "loopOne"}, {_randomAction, "loopRandem"}};
    const int index = static_cast<int>(type);
    if (index < 0 || index > 2) {
        return;
    }
    marks[index].action->setChecked(true);
    _playTypeAction->setText(marks[index].action->text());
    _playTypeAction->setIcon(menuIcon(marks[index].icon));
}

void trayIconMenu::setWidgetShowTypeAction(WIDGET_SHOW_TYPE type)
{
    for (QAction* action : widgetShowActions()) {
        action->setChecked(false);
    }
    qDebug("setWidgetShowTypeAction");
    QAction* checked = nullptr;
    const char* icon = nullptr;
    switch (type) {
    case WIDGET_SHOW_MIN:
        checked = _showMinAction;
        icon = "minWidget";
        break;
    case WIDGET_SHOW_NORMAL:
        checked = _showNormalAction;
        icon = "widgetNol";
        break;
    case WIDGET_SHOW_MINI_PLAYER:
        checked = _showMiniAction;
        icon = "miniWidget";
        break;
    default:
        return;
    }
    checked->setChecked(true);
    _widgetShowAction->setText(checked->text());
    _widgetShowAction->setIcon(menuIcon(icon));
}

void trayIconMenu::slot_clickPlayTypeLoopOne()
{
    emit signal_choosePlayType(CURRING_PLAY_LOOP_ONE);
}

void trayIconMenu::slot_clickPlayTypeLoopAll()
{
    emit signal_choosePlayType(CURRING_PLAY_LOOP_ALL);
}

void trayIconMenu::slot_clickPlayTypeRandem()
{
    emit signal_choosePlayType(CURRING_PLAY_RANDOM);
}

void trayIconMenu::slot_clickwidgetShowMin()
{
    emit signal_clickWidgetShowType(WIDGET_SHOW_MIN);
}

void trayIconMenu::slot_clickwidgetShowNormal()
{
    emit signal_clickWidgetShowType(WIDGET_SHOW_NORMAL);
}

void trayIconMenu::slot_clickwidgetPlayShowMine()
{
    emit signal_clickWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
}
