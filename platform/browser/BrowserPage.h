#pragma once

#include <QWebEnginePage>
#include <functional>

// The page of a browser: no modal JavaScript dialogs (destroying a page under one crashes), no
// feature permissions, and new windows go to the owner's handler.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using WindowFactory = std::function<QWebEnginePage*(WebWindowType type)>;
    // False refuses a navigation before the engine sends anything for it.
    using NavigationFilter = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    BrowserPage(QWebEngineProfile* profile, QObject* parent);
    void setWindowFactory(WindowFactory factory) { _windowFactory = std::move(factory); }
    void setNavigationFilter(NavigationFilter filter) { _navigationFilter = std::move(filter); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    WindowFactory _windowFactory;
    NavigationFilter _navigationFilter;
};
