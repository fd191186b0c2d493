#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

// How many log lines outside input may cost: kBurstLines at once, then kLinesPerSecond. A line past
// that is left out; the first one left out of a burst is told in one line, and the burst ends once
// the budget is whole again. Every line that a page's messages cause, whatever road it takes (the
// bridge handler, the router, the parser and what it calls), is taken from pages(): those roads
// open a Scope, and the log's handler (LogMgr) asks the budget of the scope it finds. Any thread.
class LogBudget
{
public:
    static constexpr int kBurstLines = 200;
    static constexpr int kLinesPerSecond = 20;

    // what names the source in the line that tells of a burst; it must outlive the budget.
    explicit LogBudget(const char* what, int burstLines = kBurstLines, int linesPerSecond = kLinesPerSecond);

    // Takes one line at nowMs (a steady clock's milliseconds); false when it is left out. The first
    // line left out of a burst gives *notice the line that tells of the burst, for the caller to log
    // in its place (the log's handler cannot log from within itself); without notice it is logged.
    bool take(QString* notice = nullptr);
    bool take(qint64 nowMs, QString* notice = nullptr);
    // Whether a line would be taken now, taking none: a costly line need not be made to be dropped.
    bool hasRoom() const;
    qint64 leftOut() const;
    // Whole again, as after a quiet while (tests that flood on purpose, before their next case).
    void refill();

    // The lines that the web site's pages cause.
    static LogBudget& pages();

    // Lines logged on this thread while a scope lives, in the event loop it was opened in, are
    // taken from its budget; a null budget lets them through (the budget's own line, a drop's
    // summary). The innermost scope holds. A box's nested event loop is no page's doing.
    class Scope
    {
    public:
        explicit Scope(LogBudget* budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LogBudget* _outerBudget;
        int _outerLoopLevel;
    };
    // The budget that a line logged here and now is taken from, or null.
    static LogBudget* current();

    // The steady clock that take() reads, in milliseconds.
    static qint64 nowMs();

private:
    // Under _mutex.
    void refillTo(qint64 nowMs);

    const char* const _what;
    const int _burstLines;
    const int _linesPerSecond;
    mutable QMutex _mutex;
    qint64 _milliLines; // a line costs 1000
    qint64 _lastMs;
    bool _dropping = false;
    qint64 _leftOut = 0;
};
