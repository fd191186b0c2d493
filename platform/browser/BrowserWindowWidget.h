#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

class BrowserView;
class BrowserWindow;

// The main-thread window of a BrowserWindow. It closes when its browser ends; a close by the user
// asks the delegate first.
class BrowserWindowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserWindowWidget(const QSharedPointer<BrowserWindow>& window);
    ~BrowserWindowWidget() override;

    void setView(const QSharedPointer<BrowserView>& view);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSharedPointer<BrowserWindow> _window;
    QSharedPointer<BrowserView> _view;
    QPointer<QWidget> _browserWidget;
    bool _browserEnded = false;
};
