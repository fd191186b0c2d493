/*
 * Adjusts the engine page: each feature permission request is denied, navigation and new windows
 * go to optional callbacks, and JavaScript dialogs return at once without showing anything.
 */
#include "platform/browser/BrowserPage.h"

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // With no filter set, every navigation is accepted; with one, its answer decides.
    return !_navigationFilter || _navigationFilter(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType type)
{
    // Without a factory the page returns null, and the engine then opens no new window.
    return _windowFactory ? _windowFactory(type) : nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // Answers as if the user cancelled; prompt likewise leaves result untouched and returns false.
    return false;
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

// Page console output is the site's, not ours: kept out of the log.
void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{}
