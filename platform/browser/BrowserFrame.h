#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QUrl>

class Browser;

// A frame of a browser as the engine reported it. Only the main frame can be steered.
class BrowserFrame
{
public:
    BrowserFrame() = default;
    BrowserFrame(const QSharedPointer<Browser>& browser, bool isMain, const QUrl& url);

    bool isValid() const { return !_browser.isNull(); }
    bool isMain() const { return _isMain; }
    QUrl url() const { return _url; }
    QSharedPointer<Browser> browser() const { return _browser.toStrongRef(); }

    // Any thread; carried out on the main thread.
    void loadUrl(const QUrl& url) const;
    void loadRequest(const QUrl& url, const QMap<QString, QString>& headers) const;
    void loadString(const QString& html, const QUrl& url) const;

private:
    QWeakPointer<Browser> _browser;
    bool _isMain = false;
    QUrl _url;
};
