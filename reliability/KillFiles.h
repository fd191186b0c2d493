#pragma once

#include <QList>
#include <QString>

// The files the client owns, each written through the client's own code generation after
// generation, and each checked the way the next start reads it. A generation's content tells which
// generation it is, so a check can tell the previous content, the new one and a torn file apart.
//
// A writer reports on standard output, one line each: "writing" once it is ready, then "begin N"
// before and "committed N" (or "failed N") after each generation. A check prints "checked N" (the
// files it read), "stale N" (temporary files a killed writer left beside them) and one "bad: ..." a
// problem; it exits with 0 only when there is none.
class KillFiles
{
public:
    enum class File
    {
        Catch,
        Settings,
        Key,
        Ringtone,
        Download,
        Cut
    };

    static QList<File> all();
    static QString name(File file);
    static bool fromName(const QString& name, File* file);

    // Never returns while it can write: the driver kills it.
    static int write(File file, int from);
    // committed: the last generation a writer reported committed (0: none yet).
    static int check(File file, int committed);
};
