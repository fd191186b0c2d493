// Ringtones that a hostile service names like a file the user already has, ".", "..", blanks,
// 70 or 200 CJK characters, or with a right-to-left override: the user's files in the chosen
// folder stay as they were, each new ringtone lands under a free name, whole and with the mode the
// user's umask gives.
#include "DemoBells.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "bell/TuvoBellModule.h"
#include "core/AppPaths.h"
#include "core/LogText.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace probe {
namespace {
const QString kUsersContent = QStringLiteral("a ringtone of the user's own");
const mode_t kUsersMode = 0640;

// What the folder held before the row: the user's files, by name.
QStringList& usersFiles()
{
    static QStringList names;
    return names;
}

QStringList filesInFolder()
{
    return QDir(downloads().path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets up the user's files in the folder the ringtone road saves into, then logs in.
std::function<bool(WidgetManager*)> withUsersFiles(const QStringList& names)
{
    return [names](WidgetManager* hub) {
        hub->bellModule()->setFolderChooser([](QWidget*) { return downloads().path(); });
        usersFiles() = names;
        for (const QString& name : names) {
            QFile file(QDir(downloads().path()).filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(kUsersContent.toUtf8()) <= 0 ||
                ::fchmod(file.handle(), kUsersMode) != 0) {
                return false;
            }
        }
        return logIn(hub);
    };
}

// Downloads ringtone 601 once under each hostile name, one after the other.
std::function<void(WidgetManager*)> downloadsNamed(const QStringList& keys)
{
    return [keys](WidgetManager* hub) {
        for (const QString& key : keys) {
            const int before = int(filesInFolder().size());
            setFault({QStringLiteral("/bells/download")}, QStringLiteral("bell-named-") + key);
            emit hub->webMessageParser()->signal_BellDownloadDo(601);
            // One that does not land shows in the row's folder.
            static_cast<void>(QTest::qWaitFor([before] { return filesInFolder().size() > before; }, 20000));
        }
    };
}

// The user's files as they were; the new ringtones, whole, under exactly the names expected and
// the user's mode; nothing else in the folder.
std::function<bool(WidgetManager*)> landedAs(const QStringList& names)
{
    return [names](WidgetManager*) {
        QStringList expected = usersFiles() + names;
        expected.sort();
        if (filesInFolder() != expected) {
            return false;
        }
        for (const QString& name : usersFiles()) {
            const QString path = QDir(downloads().path()).filePath(name);
            if (contentOf(path) != kUsersContent.toUtf8() || modeOf(path) != int(kUsersMode)) {
                return false;
            }
        }
        const int usersMode = int(0666 & ~userFileCreationMask());
        QByteArray first;
        for (const QString& name : names) {
            const QString path = QDir(downloads().path()).filePath(name);
            const QByteArray content = contentOf(path);
            if (content.isEmpty() || (!first.isEmpty() && content != first) || modeOf(path) != usersMode) {
                return false;
            }
            first = content;
        }
        return true;
    };
}

QString folderText(WidgetManager*)
{
    QStringList shown;
    for (const QString& name : filesInFolder()) {
        shown << QStringLiteral("%1 (%2, %3 bytes)")
                     .arg(LogText::bounded(name, 24))
                     .arg(modeOf(QDir(downloads().path()).filePath(name)), 4, 8, QLatin1Char('0'))
                     .arg(QFileInfo(QDir(downloads().path()).filePath(name)).size());
    }
    return QStringLiteral("folder: ") + shown.join(QStringLiteral("; "));
}

HostileRow nameRow(const QStringList& existing, const QStringList& keys, const QStringList& landed)
{
    return HostileRow{
        {}, QString(), withUsersFiles(existing), downloadsNamed(keys), 3000, landedAs(landed), folderText};
}
} // namespace

void addNameRows(HostileTable* table)
{
    const QString cjk69 = QString(69, QChar(0x94c3));
    const QString bell = QStringLiteral("tuvo-bell");
    // The name of a file the user has: the new one goes beside it.
    table->insert(QStringLiteral("names-taken"),
                  nameRow({QStringLiteral("演示铃声.m4r"), QStringLiteral("演示铃声 (1).m4r")},
                          {QStringLiteral("taken")}, {QStringLiteral("演示铃声 (2).m4r")}));
    // Names that say nothing: each takes the default name, the next free one of it.
    table->insert(QStringLiteral("names-empty"),
                  nameRow({bell + QStringLiteral(".m4r")},
                          {QStringLiteral("point"), QStringLiteral("points"), QStringLiteral("blanks")},
                          {bell + QStringLiteral(" (1).m4r"), bell + QStringLiteral(" (2).m4r"),
                           bell + QStringLiteral(" (3).m4r")}));
    // Longer than the folder takes with the download's temporary suffix: cut, and saved.
    table->insert(QStringLiteral("names-long"),
                  nameRow({}, {QStringLiteral("cjk70"), QStringLiteral("cjk200")},
                          {cjk69 + QStringLiteral(".m4r"), cjk69 + QStringLiteral(" (1).m4r")}));
    // A right-to-left override would show "evil\u202Egpj.exe.m4r" as "evilr4m.exe.jpg".
    table->insert(QStringLiteral("names-bidi"),
                  nameRow({}, {QStringLiteral("bidi")}, {QStringLiteral("evil_gpj.exe.m4r")}));
}
} // namespace probe
