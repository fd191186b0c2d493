#include "core/FolderBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QtDebug>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
constexpr qint64 kNsPerSecond = 1000000000;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

qint64 now()
{
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

// On the listing thread: plain system calls only, nothing of Qt's that may be going at exit.
template <typename Listed>
QVector<Listed> listFolder(const QByteArray& folder, const QList<QByteArray>& inProgress)
{
    QVector<Listed> files;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return files;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        const bool writing =
            std::any_of(inProgress.begin(), inProgress.end(), [name](const QByteArray& pattern) {
                return ::fnmatch(pattern.constData(), name, FNM_PERIOD) == 0;
            });
        struct stat info;
        if (writing || ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        files.append(Listed{QByteArray(name), qint64(info.st_size),
                            std::max(nanoseconds(info.st_atim), nanoseconds(info.st_mtim))});
    }
    ::closedir(dir);
    return files;
}
} // namespace

FolderBound::FolderBound(const QString& folder, qint64 maxBytes, const QStringList& inProgress,
                         QObject* parent)
    : QObject(parent), _folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())), _maxBytes(maxBytes),
      _listing(std::make_shared<QVector<Listed>>())
{
    QList<QByteArray> patterns;
    for (const QString& pattern : inProgress) {
        _inProgress.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
        patterns.append(QFile::encodeName(pattern));
    }
    const std::shared_ptr<QVector<Listed>> listing = _listing;
    const QByteArray native = QFile::encodeName(_folder);
    // A folder of thousands of files takes a while to list; the window does not wait for it.
    _lister =
        QThread::create([listing, native, patterns] { *listing = listFolder<Listed>(native, patterns); });
    _lister->setParent(this);
    connect(_lister, &QThread::finished, this, &FolderBound::mergeListing);
    _lister->start(QThread::LowPriority);
}

FolderBound::~FolderBound()
{
    _lister->wait();
}

QString FolderBound::nameOf(const QString& path) const
{
    const QFileInfo info(path);
    if (path.isEmpty() || QDir::cleanPath(info.absolutePath()) != _folder) {
        return QString();
    }
    const QString name = info.fileName();
    return isInProgress(name) ? QString() : name;
}

bool FolderBound::isInProgress(const QString& name) const
{
    return std::any_of(_inProgress.begin(), _inProgress.end(),
                       [&name](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
}

qint64 FolderBound::nextUse()
{
    _lastUse = std::max(now(), _lastUse + 1);
    return _lastUse;
}

bool FolderBound::touch(const QString& name)
{
    const QByteArray native = QFile::encodeName(_folder + QLatin1Char('/') + name);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        forget(name);
        return false;
    }
    const qint64 use = nextUse();
    // The order of use outlives the run as the access time; the modification time still says
    // when the file was written.
    const timespec times[2] = {{time_t(use / kNsPerSecond), long(use % kNsPerSecond)}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW);
    forget(name);
    _entries.insert(name, Entry{qint64(info.st_size), use});
    _byLastUse.insert(use, name);
    _bytes += info.st_size;
    return true;
}

void FolderBound::forget(const QString& name)
{
    const auto found = _entries.constFind(name);
    if (found == _entries.constEnd()) {
        return;
    }
    _byLastUse.remove(found->lastUse, name);
    _bytes -= found->size;
    _entries.erase(found);
}

void FolderBound::use(const QString& path)
{
    const QString name = nameOf(path);
    if (!name.isEmpty() && touch(name)) {
        trim(name);
    }
}

void FolderBound::hold(QObject* holder, const QStringList& paths)
{
    if (holder == nullptr) {
        return;
    }
    QStringList names;
    for (const QString& path : paths) {
        const QString name = nameOf(path);
        if (!name.isEmpty() && touch(name)) {
            names.append(name);
        }
    }
    if (!_holds.contains(holder)) {
        connect(holder, &QObject::destroyed, this, [this](QObject* gone) { _holds.remove(gone); });
    }
    _holds.insert(holder, names);
    trim(QString());
}

void FolderBound::remove(const QString& path)
{
    const QString name = nameOf(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (name.isEmpty() || ::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    ::unlink(native.constData());
    forget(name);
    if (!_listed) {
        _removedBeforeListing.insert(name);
    }
}

void FolderBound::mergeListing()
{
    for (const Listed& file : qAsConst(*_listing)) {
        const QString name = QFile::decodeName(file.name);
        // What was used or removed meanwhile is known better than the listing knows it.
        if (_entries.contains(name) || _removedBeforeListing.contains(name)) {
            continue;
        }
        _entries.insert(name, Entry{file.size, file.lastUse});
        _byLastUse.insert(file.lastUse, name);
        _bytes += file.size;
    }
    _listing.reset();
    _removedBeforeListing.clear();
    _listed = true;
    trim(QString());
    emit listed();
}

void FolderBound::trim(const QString& newest)
{
    if (_bytes <= _maxBytes) {
        return;
    }
    QSet<QString> held;
    for (const QStringList& names : qAsConst(_holds)) {
        for (const QString& name : names) {
            held.insert(name);
        }
    }
    int removed = 0;
    const qint64 before = _bytes;
    for (auto it = _byLastUse.begin(); it != _byLastUse.end() && _bytes > _maxBytes;) {
        const QString name = it.value();
        if (name == newest || held.contains(name)) {
            ++it;
            continue;
        }
        ::unlink(QFile::encodeName(_folder + QLatin1Char('/') + name).constData());
        _bytes -= _entries.take(name).size;
        it = _byLastUse.erase(it);
        if (!_listed) {
            _removedBeforeListing.insert(name);
        }
        ++removed;
    }
    if (removed > 0) {
        qInfo("folder bound: %d least recently used files (%lld KiB) removed from %s", removed,
              (before - _bytes) / 1024, qUtf8Printable(_folder));
    }
}
