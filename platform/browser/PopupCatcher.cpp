#include "platform/browser/PopupCatcher.h"

#include <QTimer>
#include <QWebEngineSettings>

namespace {
const int kTargetWaitMs = 5000;
} // namespace

PopupCatcher::PopupCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    // A javascript: target would run here, with the opener in reach.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QTimer::singleShot(kTargetWaitMs, this, [this] {
        _caught = true;
        deleteLater();
    });
}

bool PopupCatcher::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type)
    if (!_caught && isMainFrame) {
        _caught = true;
        emit targetCaught(url);
        deleteLater();
    }
    return false;
}
