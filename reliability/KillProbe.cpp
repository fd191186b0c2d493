// Crash safety of the files the client owns, through the client's own writers and readers:
//   tuvoKillProbe drive [--kills N] [--max-delay MS] [--only FILE]   the kills and the table
//   tuvoKillProbe write FILE FROM                                    a writer (killed by drive)
//   tuvoKillProbe check FILE COMMITTED                               the next start after a kill
// FILE: catch.dat, settings, key, ringtone, download or cut.
#include "KillDriver.h"
#include "KillFiles.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {
int usage()
{
    std::fprintf(stderr, "usage: tuvoKillProbe drive [--kills N] [--max-delay MS] [--only FILE]\n"
                         "       tuvoKillProbe write|check FILE N\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    KillFiles::File file = KillFiles::File::Catch;
    if (command == QLatin1String("write") || command == QLatin1String("check")) {
        bool numeric = false;
        const int number = arguments.value(2).toInt(&numeric);
        if (!KillFiles::fromName(arguments.value(1), &file) || !numeric) {
            return usage();
        }
        return command == QLatin1String("write") ? KillFiles::write(file, number)
                                                 : KillFiles::check(file, number);
    }
    if (command != QLatin1String("drive")) {
        return usage();
    }
    int kills = 40;
    int maxDelayMs = 400;
    QList<KillFiles::File> files = KillFiles::all();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (option == QLatin1String("--kills")) {
            kills = qMax(1, value.toInt());
        } else if (option == QLatin1String("--max-delay")) {
            maxDelayMs = qMax(0, value.toInt());
        } else if (option == QLatin1String("--only") && KillFiles::fromName(value, &file)) {
            files = {file};
        } else {
            return usage();
        }
    }
    return KillDriver(kills, maxDelayMs, files).run();
}
