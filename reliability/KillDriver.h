#pragma once

#include "KillFiles.h"

#include <QProcessEnvironment>
#include <QStringList>

// Runs the kills: for each file, a writer started again and again in one home of its own, killed
// with SIGKILL after a random delay, each kill followed by a check as the next start. Prints one
// table row per file and every problem found. Main thread; the writers and checks are this program.
class KillDriver
{
public:
    KillDriver(int kills, int maxDelayMs, const QList<KillFiles::File>& files);

    // 0 when every check found the previous or the new content and the next start went well.
    int run();

private:
    struct Row
    {
        QString file;
        int kills = 0;
        int midWrite = 0; // kills that came between a "begin" and its end
        int starts = 0;   // checks run as the next start
        int files = 0;    // files those checks read
        int stale = 0;    // temporary files a killed writer left
        int committed = 0;
        QStringList problems;
    };

    Row runFile(KillFiles::File file);
    void killOnce(KillFiles::File file, const QProcessEnvironment& environment, Row* row);
    void checkOnce(KillFiles::File file, const QProcessEnvironment& environment, Row* row);

    int _kills;
    int _maxDelayMs;
    QList<KillFiles::File> _files;
};
