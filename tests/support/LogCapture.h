#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>

// Collects every log line while it lives and still passes each on. One at a time; lines logged
// on other threads are collected too.
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        _previous() = qInstallMessageHandler(&LogCapture::capture);
    }
    ~LogCapture() { qInstallMessageHandler(_previous()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read it once the threads that log have settled.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

    static int count(const QString& part)
    {
        QMutexLocker lock(&mutex());
        return int(std::count_if(lines().cbegin(), lines().cend(),
                                 [&part](const QString& line) { return line.contains(part); }));
    }

private:
    static QtMessageHandler& _previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }

    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            QMutexLocker lock(&mutex());
            lines().append(message);
        }
        if (_previous()) {
            _previous()(type, context, message);
        }
    }
};
