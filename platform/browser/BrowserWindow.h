#pragma once

#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class BrowserView;
class BrowserWindowWidget;
class WindowDelegate;

// A top-level window that shows a browser view. The handle may be used on any thread; the window
// itself lives on the main thread.
class BrowserWindow : public QEnableSharedFromThis<BrowserWindow>
{
public:
    // Any thread; the delegate's onWindowCreated follows on the browser UI thread.
    static QSharedPointer<BrowserWindow> createTopLevelWindow(const QSharedPointer<WindowDelegate>& delegate);

    void addChildView(const QSharedPointer<BrowserView>& view);
    void show();
    void setTitle(const QString& title);
    QString title() const;
    void close();
    bool isClosed() const;

    QSharedPointer<WindowDelegate> delegate() const { return _delegate; }

private:
    friend class BrowserWindowWidget;
    explicit BrowserWindow(const QSharedPointer<WindowDelegate>& delegate) : _delegate(delegate) {}
    void withWidget(std::function<void(BrowserWindowWidget*)> command);

    const QSharedPointer<WindowDelegate> _delegate;
    QPointer<BrowserWindowWidget> _widget; // main thread
    mutable QMutex _mutex;
    QString _title;
    bool _closed = false;
};
