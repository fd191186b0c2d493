#pragma once

#include <QByteArray>
#include <QtGlobal>

// Counts what this process writes to standard error while it lives: the stream goes into a
// temporary file instead, and back to where it went when the count ends. Child processes started
// meanwhile write there too. One at a time; main thread.
class StderrCount
{
public:
    StderrCount();
    ~StderrCount();
    StderrCount(const StderrCount&) = delete;
    StderrCount& operator=(const StderrCount&) = delete;

    // Whether standard error could be taken over, so that bytes() tells.
    bool counting() const { return _file >= 0; }
    qint64 bytes() const;
    // What was written so far (its first 64 MiB).
    QByteArray text() const;
    // Standard error goes where it went before; the counts stay.
    void end();

private:
    int _saved = -1;
    int _file = -1;
};
