#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class WidgetManager;

namespace probe {
class Watchdog;

// One hostile answer: scripted on its paths (after setUp), the user's action, and what a user
// must still see afterwards: what the client shows for a normal answer.
struct HostileRow
{
    QStringList paths;
    QString kind;
    std::function<bool(WidgetManager*)> setUp;
    std::function<void(WidgetManager*)> act;
    int watchMs;
    std::function<bool(WidgetManager*)> shown;
    std::function<QString(WidgetManager*)> detail;
};
using HostileTable = QMap<QString, HostileRow>;

// The rows by what they attack, each group in a file of its own.
void addAnswerRows(HostileTable* table);
void addTextRows(HostileTable* table);
void addListRows(HostileTable* table);
void addPictureRows(HostileTable* table);
void addBellRows(HostileTable* table);
void addBridgeRows(HostileTable* table);
void addDoorRows(HostileTable* table);
void addFloodRows(HostileTable* table);
void addNameRows(HostileTable* table);
void addSkipRows(HostileTable* table);

// Plays the row TUVO_HOSTILE_ROW and prints
//   hostile <tab> ROW <tab> what showed <tab> longest stall ms <tab> peak memory growth KiB <tab> detail
void hostile(WidgetManager* hub, Watchdog* watchdog);
} // namespace probe
