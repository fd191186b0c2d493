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

// The local time stamp "yyyyMMdd h:mm:ss.zzz" at out (room for sizeof SecondCache::text + 4);
// returns its length.
int writeTimeStamp(char* out, qint64 msecsSinceEpoch)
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
    std::memcpy(out, cache.text, size_t(cache.size));
    char* end = out + cache.size;
    *end++ = '.';
    *end++ = char('0' + millis / 100);
    *end++ = char('0' + millis / 10 % 10);
    *end++ = char('0' + millis % 10);
    return int(end - out);
}

// The decimal digits of value at out (room for 20 characters); returns their end.
char* writeNumber(char* out, qint64 value)
{
    char digits[20];
    int count = 0;
    // Negated digit by digit: the smallest value has no positive counterpart.
    const bool negative = value < 0;
    do {
        const int digit = int(value % 10);
        digits[count++] = char('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) {
        *out++ = '-';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// Appends the C string without counting it again.
template <std::size_t N> char* writeText(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}
} // namespace

namespace LogLine {

QByteArray timeStamp(qint64 msecsSinceEpoch)
{
    char stamp[sizeof SecondCache::text + 4];
    return QByteArray(stamp, writeTimeStamp(stamp, msecsSinceEpoch));
}

QByteArray format(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toLocal8Bit();
    // Everything before the message, made on the stack: the line itself is allocated once.
    char head[sizeof SecondCache::text + 4 + 3 + 8 + 4 + 20 + 3 + 20 + 4 + 1];
    char* end = head;
    *end++ = '[';
    end += writeTimeStamp(end, QDateTime::currentMSecsSinceEpoch());
    end = writeText(end, " - ");
    const char* name = typeName(type);
    const std::size_t nameSize = std::strlen(name);
    std::memcpy(end, name, nameSize);
    end += nameSize;
    end = writeText(end, " - :"); // the client's lines carry no function name
    end = writeNumber(end, context.line);
    end = writeText(end, " - ");
    end = writeNumber(end, threadId());
    end = writeText(end, "  - ");
    const int headSize = int(end - head);
    QByteArray line(headSize + text.size() + 1, Qt::Uninitialized);
    char* out = line.data();
    std::memcpy(out, head, size_t(headSize));
    std::memcpy(out + headSize, text.constData(), size_t(text.size()));
    out[headSize + text.size()] = '\n';
    return line;
}

} // namespace LogLine
