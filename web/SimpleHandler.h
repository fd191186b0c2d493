#pragma once

#include <QObject>

// The process-wide browser client. It exists once the browser engine's context is ready.
class SimpleHandler : public QObject
{
    Q_OBJECT
public:
    static SimpleHandler* instance();
    static int openBrowserCount();

    void CloseAllBrowsers(bool force_close);

signals:
    void loadFinish(bool ok);
};
