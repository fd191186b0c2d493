#pragma once

#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"
#include "web/WidgetShowType.h"

#include <QIcon>
#include <QMenu>
#include <QScopedPointer>

class BaseWidget;
class QAction;

// The tray icon's context menu: the current title, play or pause, previous, next, the play type,
// the window mode and quit. It keeps no state beyond its actions: the hub calls the setters when
// the play state, the play type or the window mode changes, and connects the signals. Main thread
// only. The actions and sub-menus are Qt children of the menu.
class trayIconMenu : public QMenu
{
    Q_OBJECT
public:
    explicit trayIconMenu(QWidget* parent = nullptr);
    ~trayIconMenu() override;

    void setPlayStatesAction(MUESIC_PLAY_STATUS status);
    void setPlayTypeAction(CURRING_PLAY_TYPE type);
    void setWidgetShowTypeAction(WIDGET_SHOW_TYPE type);

    // A track name as the title entry shows it: at most 15 UTF-16 units, else the first 12 and
    // "..."; a surrogate pair is never cut in half, and "&" stays an ampersand.
    static QString titleText(const QString& name);

    QAction* titleAction() const { return _titleAction; }
    QAction* playAction() const { return _playAction; }
    QAction* lastAction() const { return _lastAction; }
    QAction* nextAction() const { return _nextAction; }
    QAction* playTypeAction() const { return _playTypeAction; }
    QAction* widgetShowAction() const { return _widgetShowAction; }
    QAction* quitAction() const { return _quitAction; }
    // In the order of their values: loop all, loop one, random.
    QList<QAction*> playTypeActions() const;
    // Minimise, normal, mini player.
    QList<QAction*> widgetShowActions() const;

signals:
    void signal_appQuit();
    void signal_clickPlayMusic();
    void signal_clickPlayMusicNext();
    void signal_clickPlayMusicLast();
    void signal_clickWidgetShowType(WIDGET_SHOW_TYPE);
    void signal_choosePlayType(CURRING_PLAY_TYPE);

public slots:
    void slot_clickPlayTypeLoopOne();
    void slot_clickPlayTypeLoopAll();
    void slot_clickPlayTypeRandem();
    void slot_clickwidgetShowMin();
    void slot_clickwidgetShowNormal();
    void slot_clickwidgetPlayShowMine();
    void slot_updateCurrentMusicName(QString name);

private:
    QAction* addEntry(QMenu* menu, const QString& text, const char* icon, const char* member);
    QAction* addCheckable(QMenu* menu, const QString& text, bool checked, const char* member);

    // Never shown: only its scaling rule sizes the menu.
    const QScopedPointer<BaseWidget> _scaling;
    QAction* _titleAction = nullptr;
    QAction* _playAction = nullptr;
    // The play entry's two pictures, read once: its state changes at every start of a sound.
    const QIcon _playIcon;
    const QIcon _pauseIcon;
    QAction* _lastAction = nullptr;
    QAction* _nextAction = nullptr;
    QAction* _playTypeAction = nullptr;
    QAction* _widgetShowAction = nullptr;
    QAction* _quitAction = nullptr;
    QMenu* _playTypeMenu = nullptr;
    QMenu* _widgetShowMenu = nullptr;
    QAction* _loopAllAction = nullptr;
    QAction* _loopOneAction = nullptr;
    QAction* _randomAction = nullptr;
    QAction* _showMinAction = nullptr;
    QAction* _showNormalAction = nullptr;
    QAction* _showMiniAction = nullptr;
};
