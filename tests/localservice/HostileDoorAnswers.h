#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LocalService;
struct LocalResponse;

// Answers that test the one place where the client makes its requests, scripted on a path like the
// faults: answers coded (gzip or deflate) although the client asked for none, each inflating to
// kInflatedBytes, and a redirect away to the foreign hosts (ForeignHosts) that record what reaches
// them. Also an update offer whose installer the service serves at kInstallerPath.
class HostileDoorAnswers
{
public:
    static QStringList kinds();
    // False for an unknown kind. path: where the answer is scripted (a redirect keeps it).
    static bool response(const QString& kind, const QString& path, const LocalService& service,
                         LocalResponse* out);
    // The foreign hosts, the listing of what reached them and the installer's route.
    static bool install(LocalService* service);

    static constexpr qint64 kInflatedBytes = 10LL * 1024 * 1024 * 1024;
    static const char kInstallerPath[];
};
