#pragma once

#include "platform/browser/WindowDelegate.h"

#include <QSharedPointer>

class BrowserView;

// The delegate of the "use-views" top-level window, which shows one browser view.
class SimpleWindowDelegate : public WindowDelegate
{
public:
    explicit SimpleWindowDelegate(const QSharedPointer<BrowserView>& browserView);

    void OnWindowCreated(const QSharedPointer<BrowserWindow>& window) override;
    void OnWindowDestroyed(const QSharedPointer<BrowserWindow>& window) override;
    bool CanClose(const QSharedPointer<BrowserWindow>& window) override;

private:
    QSharedPointer<BrowserView> _browserView;
};
