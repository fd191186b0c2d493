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
    const qint64 grew = std::max<qint64>(0, growth.kib());
    const bool shown = row.shown(hub);
    std::printf("hostile\t%s\t%s\t%lld\t%lld\t%s\t%s\n", qPrintable(name), qPrintable(observer()->seen()),
                static_cast<long long>(stall), static_cast<long long>(grew), shown ? "yes" : "no",
                qPrintable(row.detail(hub)));
    std::fflush(stdout);
    post(QStringLiteral("/__fault/clear"), {});
    watchdog->disarm();
    hub->slot_appQuit();
}
} // namespace probe
