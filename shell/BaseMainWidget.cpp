/*
 * Creates a FrameLess helper that filters this widget's own events for dragging and edge resizing,
 * logs construction, destruction and close with the object's address, and emits signal_close on
 * every close.
 */
#include "shell/BaseMainWidget.h"

#include "shell/FrameLess.h"

#include <QCloseEvent>
#include <QIcon>

namespace {
unsigned long long addressOf(const void* p)
{
    return static_cast<unsigned long long>(reinterpret_cast<quintptr>(p));
}
} // namespace

BaseMainWidget::BaseMainWidget(QWidget* parent) : BaseWidget(parent), _frameLess(new FrameLess(this))
{
    qInfo("BaseMainWidget created:0x%llx", addressOf(this));
    setAutoFillBackground(true);
    setWindowIcon(QIcon(QStringLiteral(":/images/logo.png")));
}

BaseMainWidget::~BaseMainWidget()
{
    qInfo("BaseMainWidget destructed:0x%llx", addressOf(this));
    // Detaches the helper before the scoped pointer deletes it, so no later event of this widget
    // reaches it.
    removeEventFilter(_frameLess.data());
}

void BaseMainWidget::setResizable(bool on)
{
    _frameLess->setResizable(on);
    if (!on) {
        // Otherwise a size cursor set while hovering an edge would stay visible.
        unsetCursor();
    }
}

void BaseMainWidget::closeEvent(QCloseEvent* event)
{
    qInfo("BaseMainWidget closeEvent:0x%llx", addressOf(this));
    emit signal_close();
    event->accept();
}

void BaseMainWidget::showEvent(QShowEvent*)
{
    // The one-pixel nudge runs on each show.
    slot_widgetResize();
}
