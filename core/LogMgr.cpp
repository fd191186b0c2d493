#include "core/LogMgr.h"

#include "core/AppPaths.h"
#include "core/LazySingleton.h"

#include <QDate>
#include <QFile>
#include <atomic>
#include <cstdio>

namespace {
std::atomic<QtMessageHandler> previousHandler{nullptr};

// Qt prints "unknown" for a call without a function name; our lines carry none and show it empty.
// Everything else still goes to the output that was there before.
void blankFunctionName(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QMessageLogContext blank(context.file, context.line, "", context.category);
    const QtMessageHandler previous = previousHandler.load();
    if (previous) {
        previous(type, blank, message);
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, blank, message)));
    }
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

void LogMgr::init()
{
    QMutexLocker lock(&_initMutex);
    openDayFile();
    qSetMessagePattern(QString::fromLatin1(messagePattern()));
    if (!previousHandler.load()) {
        // Known before ours is in place: other threads may already be logging.
        const QtMessageHandler current = qInstallMessageHandler(nullptr);
        previousHandler.store(current);
        qInstallMessageHandler(blankFunctionName);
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
