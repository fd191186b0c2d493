#pragma once

// Shared by the web view tests: the process's one web view on a loopback web site.
#include "BrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "core/AppConfig.h"
#include "web/TuvoWebView.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace webviewtest {

inline QString jsLiteral(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// The view's browser once it has become the client's main browser.
inline QSharedPointer<Browser> waitForMainBrowser(TuvoWebView* view, int timeoutMs = 30000)
{
    QSharedPointer<Browser> found;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            if (SimpleHandler* client = SimpleHandler::instance()) {
                if (const QSharedPointer<Browser> browser = client->mainBrowser();
                    browser && browser->widget() && browser->widget()->parentWidget() == view) {
                    found = browser;
                }
            }
            return !found.isNull();
        },
        timeoutMs));
    return found;
}

inline QString href(const QSharedPointer<Browser>& browser)
{
    return browsertest::evalJs(browser, QStringLiteral("location.href")).toString();
}

// Loads a path of the web site in the view and waits until the page is there.
inline bool loadAndWait(TuvoWebView* view, const QSharedPointer<Browser>& browser, const QString& path,
                        int timeoutMs = 30000)
{
    const QString expected = view->webUrl(path);
    QSignalSpy finished(view, &TuvoWebView::loadFinish);
    view->loadWebPage(path, false);
    // The view's own report of the load, so that it cannot arrive later; the page itself decides.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& call : finished) {
                if (call.value(0).toBool()) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs));
    return browsertest::waitForJs(browser,
                                  QStringLiteral("location.href === %1 && document.readyState === 'complete'")
                                      .arg(jsLiteral(QUrl(expected).toString(QUrl::FullyEncoded))),
                                  timeoutMs);
}

} // namespace webviewtest
