#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The log line of messagePattern(), made without Qt's pattern engine: Qt takes the local time
// through QDateTime's format parser at every line, which with TZ unset also re-reads the zone
// file (about 14 µs a line here, most of a logged query's cost). The local date and time are
// taken once a second per thread. Any thread.
namespace LogLine {

// "[yyyyMMdd h:mm:ss.zzz - type - :line - threadid  - message" and a newline (the function name
// left empty), in the locale's encoding, as Qt's default handler writes it.
QByteArray format(QtMsgType type, const QMessageLogContext& context, const QString& message);

// "yyyyMMdd h:mm:ss.zzz" in local time.
QByteArray timeStamp(qint64 msecsSinceEpoch);

} // namespace LogLine
