#pragma once

#include <QByteArray>
#include <QHash>
#include <QMultiMap>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QThread;

// Keeps a download folder within a total size: once its files pass the bound, the least recently
// used go first, until it is back within. Files in use stay whatever their age: what a holder
// names (a picture shown right now, a cut still being uploaded) and the file used last. Files still
// being written (names matching one of the in-progress patterns) are neither counted nor removed;
// nor is anything but a plain file directly in the folder.
//
// What it counts is kept in memory: each use costs a stat, a trim only the files it removes. The
// folder is listed once, on a thread of its own, when the bound is made; until that listing is in
// (listed()), only the files it was told of count. The order of use outlives the process as the
// files' access times, which each use sets.
//
// Main thread only. Made by its accessor (imageFolderBound(), bellFolderBound()) as a child of the
// application object; the listing thread is waited for when it goes.
class FolderBound : public QObject
{
    Q_OBJECT
public:
    // inProgress: wildcard patterns of the names of files still being written.
    FolderBound(const QString& folder, qint64 maxBytes, const QStringList& inProgress,
                QObject* parent = nullptr);
    ~FolderBound() override;

    QString folder() const { return _folder; }
    qint64 maxBytes() const { return _maxBytes; }

    // path, a file of the folder, was written or used just now: it becomes the newest, then the
    // folder is trimmed. Other paths are ignored.
    void use(const QString& path);
    // The files of the folder that holder uses: they count as used now and stay while holder
    // lives, or until it names others (an empty list lets them go).
    void hold(QObject* holder, const QStringList& paths);
    // Removes a file of the folder that must not be kept (a picture that does not decode).
    void remove(const QString& path);

    // What is counted: files and their bytes.
    int fileCount() const { return _entries.size(); }
    qint64 bytes() const { return _bytes; }
    bool isListed() const { return _listed; }

signals:
    // The first listing has been counted and the folder trimmed.
    void listed();

private:
    struct Entry
    {
        qint64 size = 0;
        qint64 lastUse = 0; // ns since 1970, unique within the bound
    };
    struct Listed
    {
        QByteArray name;
        qint64 size = 0;
        qint64 lastUse = 0;
    };

    // The file name when path is a file this bound looks after, else empty.
    QString nameOf(const QString& path) const;
    bool isInProgress(const QString& name) const;
    // Counts the file as used now; false when it is not (or no longer) a plain file.
    bool touch(const QString& name);
    void forget(const QString& name);
    void mergeListing();
    void trim(const QString& newest);
    qint64 nextUse();

    const QString _folder;
    const qint64 _maxBytes;
    QVector<QRegularExpression> _inProgress;
    QHash<QString, Entry> _entries;
    QMultiMap<qint64, QString> _byLastUse;
    qint64 _bytes = 0;
    qint64 _lastUse = 0;
    QHash<QObject*, QStringList> _holds;
    // Files removed while the listing ran: it may still name them.
    QSet<QString> _removedBeforeListing;
    bool _listed = false;
    std::shared_ptr<QVector<Listed>> _listing;
    QThread* _lister = nullptr;
};
