#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page handed to the engine for a new window: it only learns the window's target address from
// its first navigation request, then goes away. A target that never comes is dropped.
class PopupCatcher : public QWebEnginePage
{
    Q_OBJECT
public:
    PopupCatcher(QWebEngineProfile* profile, QObject* parent);

signals:
    void targetCaught(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool _caught = false;
};
