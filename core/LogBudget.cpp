#include "core/LogBudget.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {
constexpr qint64 kLine = 1000;

thread_local LogBudget* scopeBudget = nullptr;
// The event-loop level the scope was opened at; -1 without a scope.
thread_local int scopeLoopLevel = -1;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}
} // namespace

LogBudget::LogBudget(const char* what, int burstLines, int linesPerSecond)
    : _what(what), _burstLines(qMax(1, burstLines)), _linesPerSecond(qMax(1, linesPerSecond)),
      _milliLines(_burstLines * kLine), _lastMs(nowMs())
{}

qint64 LogBudget::nowMs()
{
    return QDeadlineTimer::current().deadline();
}

LogBudget& LogBudget::pages()
{
    static LogBudget budget("web pages");
    return budget;
}

void LogBudget::refillTo(qint64 now)
{
    const qint64 capacity = _burstLines * kLine;
    if (now > _lastMs) {
        // A line a second is kLine milli-lines a second: linesPerSecond of them a millisecond.
        _milliLines = qMin(capacity, _milliLines + (now - _lastMs) * _linesPerSecond);
        _lastMs = now;
    }
    if (_milliLines == capacity) {
        _dropping = false;
    }
}

bool LogBudget::take(QString* notice)
{
    return take(nowMs(), notice);
}

bool LogBudget::take(qint64 now, QString* notice)
{
    bool firstDrop = false;
    {
        QMutexLocker lock(&_mutex);
        refillTo(now);
        if (_milliLines >= kLine) {
            _milliLines -= kLine;
            return true;
        }
        ++_leftOut;
        firstDrop = !_dropping;
        _dropping = true;
    }
    if (firstDrop) {
        const QString told =
            QStringLiteral("log lines from %1 past %2 at once or %3 a second: left out until "
                           "they calm down")
                .arg(QLatin1String(_what))
                .arg(_burstLines)
                .arg(_linesPerSecond);
        if (notice) {
            *notice = told;
        } else {
            const Scope own(nullptr);
            qWarning("%s", qUtf8Printable(told));
        }
    }
    return false;
}

bool LogBudget::hasRoom() const
{
    QMutexLocker lock(&_mutex);
    const qint64 now = nowMs();
    return _milliLines + qMax<qint64>(0, now - _lastMs) * _linesPerSecond >= kLine;
}

qint64 LogBudget::leftOut() const
{
    QMutexLocker lock(&_mutex);
    return _leftOut;
}

void LogBudget::refill()
{
    QMutexLocker lock(&_mutex);
    _milliLines = _burstLines * kLine;
    _lastMs = nowMs();
    _dropping = false;
}

LogBudget::Scope::Scope(LogBudget* budget) : _outerBudget(scopeBudget), _outerLoopLevel(scopeLoopLevel)
{
    scopeBudget = budget;
    scopeLoopLevel = loopLevel();
}

LogBudget::Scope::~Scope()
{
    scopeBudget = _outerBudget;
    scopeLoopLevel = _outerLoopLevel;
}

LogBudget* LogBudget::current()
{
    if (!scopeBudget || scopeLoopLevel != loopLevel()) {
        return nullptr;
    }
    return scopeBudget;
}
