#pragma once

#include "shell/BaseWidget.h"

#include <QScopedPointer>

class FrameLess;

// Frameless top-level window: moves by dragging, resizes from its edges, reports its close.
class BaseMainWidget : public BaseWidget
{
    Q_OBJECT
public:
    explicit BaseMainWidget(QWidget* parent = nullptr);
    ~BaseMainWidget() override;

    // Edge resizing and the size cursors; dragging stays available either way.
    void setResizable(bool on);

signals:
    void signal_close();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Owned; it has no parent object.
    const QScopedPointer<FrameLess> _frameLess;
};
