#include "ui/TuvoOherLoginPage.h"

TuvoOherLoginPage::TuvoOherLoginPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{}

void TuvoOherLoginPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                                 const QString&)
{}
