#include "PeakGrowth.h"

#include <QFile>

PeakGrowth::PeakGrowth()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    _reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    _before = statusKiB("VmRSS:");
}

qint64 PeakGrowth::kib() const
{
    return statusKiB("VmHWM:") - _before;
}

qint64 PeakGrowth::statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) {
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return -1;
}
