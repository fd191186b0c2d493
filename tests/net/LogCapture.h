/*
 * The handler it installs appends each message's text to a function-local static list, which the
 * constructor empties, then forwards the call to the displaced handler, which the destructor
 * restores. The list outlives the capture, so tests read lines() after its scope closes; a second
 * live capture would overwrite the saved handler.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every log line while it lives and still passes each on. One at a time.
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

    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static QtMessageHandler& _previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        lines().append(message);
        if (_previous()) {
            _previous()(type, context, message);
        }
    }
};
