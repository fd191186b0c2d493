#include "core/LogLine.h"

#include <QDateTime>
#include <cstring>
#include <limits>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>

namespace {
// Plain bytes: a thread's objects with destructors are gone once exit() has begun, and a line
// logged after that (on the thread that called exit) must not read freed memory.
struct SecondCache
{
    qint64 second;
    int size;
    char text[32]; // "yyyyMMdd h:mm:ss"
};

static_assert(std::is_trivially_destructible<SecondCache>::value, "no destructor runs at thread exit");

const char* typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "";
}

// The kernel's thread id, as Qt's %{threadid} prints it.
qint64 threadId()
{
    thread_local const qint64 id = static_cast<qint64>(::syscall(SYS_gettid));
    return id;
}
} // namespace

namespace LogLine {

QByteArray timeStamp(qint64 msecsSinceEpoch)
{
    // Floor division: the milliseconds of an instant before 1970 count up from its second too.
    qint64 second = msecsSinceEpoch / 1000;
    int millis = int(msecsSinceEpoch % 1000);
    if (millis < 0) {
        millis += 1000;
        --second;
    }
    thread_local SecondCache cache = {std::numeric_limits<qint64>::min(), 0, {}};
    if (cache.second != second) {
        const QByteArray text = QDateTime::fromMSecsSinceEpoch(second * 1000)
                                    .toString(QStringLiteral("yyyyMMdd h:mm:ss"))
                                    .toLatin1()
                                    .left(int(sizeof cache.text));
        std::memcpy(cache.text, text.constData(), size_t(text.size()));
        cache.size = text.size();
        cache.second = second;
    }
    QByteArray stamp;
    stamp.reserve(cache.size + 4);
    stamp.append(cache.text, cache.size);
    stamp.append('.');
    stamp.append(char('0' + millis / 100));
    stamp.append(char('0' + millis / 10 % 10));
    stamp.append(char('0' + millis % 10));
    return stamp;
}

QByteArray format(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toLocal8Bit();
    QByteArray line;
    line.reserve(text.size() + 64);
    line.append('[');
    line.append(timeStamp(QDateTime::currentMSecsSinceEpoch()));
    line.append(" - ");
    line.append(typeName(type));
    line.append(" - :"); // the client's lines carry no function name
    line.append(QByteArray::number(context.line));
    line.append(" - ");
    line.append(QByteArray::number(threadId()));
    line.append("  - ");
    line.append(text);
    line.append('\n');
    return line;
}

} // namespace LogLine
