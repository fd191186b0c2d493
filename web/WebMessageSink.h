#pragma once

#include <QJsonObject>
#include <QString>

// Where the bridge handler hands the web messages it reads: the hub (ui/) installs itself here, so
// the web layer never includes the layer above it. Both calls come on the browser UI thread.
class WebMessageSink
{
public:
    // The installed sink, or null before the hub exists and once it has gone.
    static WebMessageSink* installed();
    static void install(WebMessageSink* sink);
    // Leaves a sink installed since then in place.
    static void uninstall(WebMessageSink* sink);

    virtual void postWebMessage(const QString& name, const QJsonObject& param) = 0;
    virtual void wakeWebMessageWorker() = 0;

protected:
    ~WebMessageSink() = default;
};
