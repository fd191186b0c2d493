#pragma once

#include <QString>
#include <QStringList>

class LocalService;
struct LocalResponse;

// The faults the local service can play on any path: answers too late, none, broken JSON, error
// statuses, dropped connections, a redirect to another origin and a slow trickle. With control
// installed, "POST /__fault" (fields path, kind: one of these or of HostileAnswers) scripts a path
// and "POST /__fault/clear" ends every fault; only the reliability scripts start the service that
// way.
class LocalFaults
{
public:
    static QStringList kinds();
    // False for an unknown kind.
    static bool response(const QString& kind, const LocalService& service, LocalResponse* out);
    static void installControl(LocalService* service);
};
