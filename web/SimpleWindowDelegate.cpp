#include "web/SimpleWindowDelegate.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserView.h"
#include "platform/browser/BrowserWindow.h"

#include <QtDebug>

SimpleWindowDelegate::SimpleWindowDelegate(const QSharedPointer<BrowserView>& browserView)
    : _browserView(browserView)
{}

void SimpleWindowDelegate::OnWindowCreated(const QSharedPointer<BrowserWindow>& window)
{
    window->addChildView(_browserView);
    window->show();
    _browserView->requestFocus();
    qDebug("OnWindowCreated");
}

void SimpleWindowDelegate::OnWindowDestroyed(const QSharedPointer<BrowserWindow>& window)
{
    Q_UNUSED(window)
    _browserView.clear();
    qDebug("OnWindowDestroyed");
}

bool SimpleWindowDelegate::CanClose(const QSharedPointer<BrowserWindow>& window)
{
    Q_UNUSED(window)
    const QSharedPointer<Browser> browser =
        _browserView ? _browserView->browser() : QSharedPointer<Browser>();
    return browser ? browser->tryCloseBrowser() : true;
}
