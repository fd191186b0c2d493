#include "shell/TuvoAssistWidgetBase.h"

#include <QEvent>

TuvoAssistWidgetBase::TuvoAssistWidgetBase(QWidget* parent) : BaseWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    installEventFilter(this);
}

bool TuvoAssistWidgetBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        if (_closeFlag) {
            emit signal_clickBlankArea();
        }
        return true;
    }
    return false;
}

void TuvoAssistWidgetBase::setCloseFlag(bool on)
{
    _closeFlag = on;
}

void TuvoAssistWidgetBase::showAndActivate()
{
    show();
    activateWindow();
}
