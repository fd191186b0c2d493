#pragma once

#include "LocalService.h"

#include <QList>
#include <QObject>
#include <QString>

// Two origins that are not the service's, for redirects away from it: another port of the service's
// host (127.0.0.1) and another host (127.0.0.2). A request to the first is sent on to the second
// (302, the same path and query); the second answers as the service's routes do, whatever the
// service has scripted. Both record every request that reaches them, and "POST /__foreign" on the
// service lists them: {"requests": [{"origin", "path", "headers": [[name, value], ...]}, ...]}.
// Lives as the service's child, on its thread.
class ForeignHosts : public QObject
{
    Q_OBJECT
public:
    // Starts both and adds the listing to the service; null when one cannot listen.
    static ForeignHosts* install(LocalService* service);

    // "http://127.0.0.1:PORT", the first hop away from the service.
    QString firstBase() const { return _otherPort.baseUrl(); }
    QString secondBase() const { return _otherHost.baseUrl(); }
    QList<LocalRequest> requests() const { return _otherPort.requests() + _otherHost.requests(); }

private:
    explicit ForeignHosts(LocalService* service);

    LocalService _otherPort; // the service's host, a port of its own
    LocalService _otherHost;
};
