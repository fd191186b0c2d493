#include "HostileRow.h"
#include "PeakGrowth.h"
#include "ProbeSupport.h"
#include "ui/WidgetManager.h"

#include <QTest>
#include <algorithm>
#include <cstdio>

namespace probe {
namespace {
HostileTable hostileRows()
{
    HostileTable table;
    addAnswerRows(&table);
    addTextRows(&table);
    addListRows(&table);
    addPictureRows(&table);
    addBellRows(&table);
    addBridgeRows(&table);
    addDoorRows(&table);
    addFloodRows(&table);
    addNameRows(&table);
    addSkipRows(&table);
    return table;
}
} // namespace

void hostile(WidgetManager* hub, Watchdog* watchdog)
{
    const QString name = qEnvironmentVariable("TUVO_HOSTILE_ROW");
    const HostileTable table = hostileRows();
    const HostileRow* found = setUpRow(hub, watchdog, table, name);
    if (!found) {
        return;
    }
    const HostileRow& row = *found;
    if (!row.kind.isEmpty()) {
        setFault(row.paths, row.kind);
    }
    const PeakGrowth growth;
    watchdog->resetLongest();
    row.act(hub);
    QTest::qWait(row.watchMs);
    const qint64 stall = watchdog->longestStallMs();
    // A peak that could not be reset tells nothing: "-" fails the row.
    const QByteArray grew =
        growth.reset() ? QByteArray::number(std::max<qint64>(0, growth.kib())) : QByteArrayLiteral("-");
    const bool shown = row.shown(hub);
    std::printf("hostile\t%s\t%s\t%lld\t%s\t%s\t%s\n", qPrintable(name), qPrintable(observer()->seen()),
                static_cast<long long>(stall), grew.constData(), shown ? "yes" : "no",
                qPrintable(row.detail(hub)));
    std::fflush(stdout);
    post(QStringLiteral("/__fault/clear"), {});
    watchdog->disarm();
    hub->slot_appQuit();
}
} // namespace probe
