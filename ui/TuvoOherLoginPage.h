#pragma once

#include <QWebEnginePage>

// The page of the WeChat / Weibo login window. The platforms' and the service's console output is
// theirs, not ours: it stays out of the log (Qt's own page writes it raw, new lines and all).
// GUI thread only; a Qt child of the window, released before its profile.
class TuvoOherLoginPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TuvoOherLoginPage(QWebEngineProfile* profile, QObject* parent);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
};
