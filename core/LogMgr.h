#pragma once

#include "core/SingletonMgrBase.h"

#include <QMutex>
#include <QString>

class QFile;

// Sets Qt's message pattern and keeps the day's log file open for appending.
class LogMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static LogMgr* makeInstance();
    ~LogMgr() override;

    void init() override;
    void openDayFile();
    bool openFile(const QString& path);
    void closeFile();

    static const char* messagePattern();
    // A debug line of the text as qDebug("%s", ...) writes it, through the same handler, the budget
    // and the text rules included, without the printf-style round trip: for the lines every query
    // of a page writes. Any thread.
    static void debugLine(const QString& text);

private:
    LogMgr() = default;

    QString _fileName;
    QFile* _file = nullptr;
    QMutex _fileMutex;
    QMutex _initMutex;
};
