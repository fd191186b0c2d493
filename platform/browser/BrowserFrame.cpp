/*
 * Forwards load commands from a frame record to its browser, only for the main frame and only
 * while the browser still exists; otherwise each call does nothing.
 */
#include "platform/browser/BrowserFrame.h"

#include "platform/browser/Browser.h"

BrowserFrame::BrowserFrame(const QSharedPointer<Browser>& browser, bool isMain, const QUrl& url)
    : _browser(browser), _isMain(isMain), _url(url)
{}

void BrowserFrame::loadUrl(const QUrl& url) const
{
    // The strong reference keeps the browser alive until its command has been posted.
    if (const QSharedPointer<Browser> browser = _browser.toStrongRef(); browser && _isMain) {
        browser->loadUrl(url);
    }
}

void BrowserFrame::loadRequest(const QUrl& url, const QMap<QString, QString>& headers) const
{
    if (const QSharedPointer<Browser> browser = _browser.toStrongRef(); browser && _isMain) {
        browser->loadRequest(url, headers);
    }
}

void BrowserFrame::loadString(const QString& html, const QUrl& url) const
{
    if (const QSharedPointer<Browser> browser = _browser.toStrongRef(); browser && _isMain) {
        browser->loadString(html, url);
    }
}
