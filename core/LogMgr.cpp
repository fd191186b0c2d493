#include "core/LogMgr.h"

#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "core/LogBudget.h"
#include "core/LogLine.h"
#include "core/LogText.h"

#include <QDate>
#include <QFile>
#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> installed{false};
// A handler that was there before ours (a test's capture, say), else null for Qt's own output.
std::atomic<QtMessageHandler> previousHandler{nullptr};
// Qt's own output with the pattern of QT_MESSAGE_PATTERN, which overrides ours.
std::atomic<bool> patternFromEnvironment{false};

// Qt prints "unknown" for a call without a function name; our lines carry none and show it empty.
void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QMessageLogContext blank(context.file, context.line, "", context.category);
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, blank, message);
        return;
    }
    const QByteArray line = patternFromEnvironment.load()
                                ? qFormatLogMessage(type, blank, message).toLocal8Bit() + '\n'
                                : LogLine::format(type, blank, message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Every line passes here: what outside input causes is held to its budget, no line carries a raw
// control character (a forged line, a tab), and every address is shown by the address rule, also
// in Qt's own lines (it names the address it could not hand to a browser as the page gave it).
void handleLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (LogBudget* budget = LogBudget::current()) {
            QString notice;
            if (!budget->take(&notice)) {
                if (!notice.isEmpty()) {
                    writeLine(QtWarningMsg, context, notice);
                }
                return;
            }
        }
    }
    writeLine(type, context, LogText::printable(LogText::withAddresses(message)));
}
} // namespace

LogMgr* LogMgr::makeInstance()
{
    return new LogMgr;
}

LogMgr::~LogMgr()
{
    closeFile();
    LazySingleton<LogMgr>::forget(this);
}

const char* LogMgr::messagePattern()
{
    return "[%{time yyyyMMdd h:mm:ss.zzz} - %{type} - %{function}:%{line} - %{threadid}  - %{message}";
}

void LogMgr::debugLine(const QString& text)
{
    // The context qDebug() gives a line here (the project builds without file and line contexts).
    const QMessageLogContext context(nullptr, 0, nullptr, "default");
    qt_message_output(QtDebugMsg, context, text);
}

void LogMgr::init()
{
    QMutexLocker lock(&_initMutex);
    openDayFile();
    qSetMessagePattern(QString::fromLatin1(messagePattern()));
    if (!installed.exchange(true)) {
        // Known before ours is in place: other threads may already be logging. Installing null
        // puts Qt's own handler back, so the second call names it.
        const QtMessageHandler current = qInstallMessageHandler(nullptr);
        const QtMessageHandler qtOwn = qInstallMessageHandler(nullptr);
        previousHandler.store(current == qtOwn ? nullptr : current);
        patternFromEnvironment.store(!qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"));
        qInstallMessageHandler(handleLine);
    }
}

void LogMgr::openDayFile()
{
    _fileName = QStringLiteral("tuvo_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                QStringLiteral(".log");
    const QString path = joinPath(logFolderPath(), _fileName);
    closeFile();
    openFile(path);
}

bool LogMgr::openFile(const QString& path)
{
    QMutexLocker lock(&_fileMutex);
    delete _file;
    _file = new QFile(path);
    return _file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void LogMgr::closeFile()
{
    QMutexLocker lock(&_fileMutex);
    if (!_file) {
        return;
    }
    if (_file->isOpen()) {
        _file->flush();
        _file->close();
    }
    delete _file;
    _file = nullptr;
}
