#pragma once

#include "shell/BaseWidget.h"

// Pop-up base: a frameless tool window that deletes itself when closed and tells its owner when
// it loses activation; the owner decides whether to close it.
class TuvoAssistWidgetBase : public BaseWidget
{
    Q_OBJECT
public:
    explicit TuvoAssistWidgetBase(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // While off, a loss of activation is swallowed without telling the owner.
    void setCloseFlag(bool on);
    void showAndActivate();

signals:
    void signal_clickBlankArea();

private:
    bool _closeFlag = true;
};
