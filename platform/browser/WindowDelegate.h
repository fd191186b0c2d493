#pragma once

#include <QSharedPointer>

class BrowserWindow;

// The handlers of a top-level browser window; every call comes on the browser UI thread.
class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    virtual void OnWindowCreated(const QSharedPointer<BrowserWindow>& window) {}
    virtual void OnWindowDestroyed(const QSharedPointer<BrowserWindow>& window) {}
    // False keeps the window open.
    virtual bool CanClose(const QSharedPointer<BrowserWindow>& window) { return true; }
};
