#include "media/TuvoCurrPlayListManager.h"

#include "core/AppPaths.h"
#include "disk/DurableName.h"
#include "media/PlayListCacheReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtDebug>

namespace {
// A burst of adds is saved once it has been quiet this long, and at the latest this long after its
// first add.
const int kQuietBeforeSaveMs = 500;
const int kLongestSaveWaitMs = 10000;

// A full list of the fullest entries is read back whole.
static_assert(TuvoCurrPlayListManager::kMostSounds * TuvoCurrPlayListManager::kMostEntryBytes + 64 <=
                  TuvoCurrPlayListManager::kMostCacheBytes,
              "the file bound must take a full list");
} // namespace

TuvoCurrPlayListManager::TuvoCurrPlayListManager(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<PlayListItem>("PlayListItem");
    _saveTimer.setSingleShot(true);
    connect(&_saveTimer, &QTimer::timeout, this, &TuvoCurrPlayListManager::saveCache);
    loadCache();
}

TuvoCurrPlayListManager::~TuvoCurrPlayListManager()
{
    savePending();
}

void TuvoCurrPlayListManager::placeId(const QString& id, const QString& afterId)
{
    if (afterId.toInt() <= 0) {
        _order.append(id);
    } else {
        const int after = _order.indexOf(afterId);
        _order.insert(after < 0 ? 0 : after + 1, id);
    }
}

bool TuvoCurrPlayListManager::keepable(const PlayListItem& item, PlayListItem* kept)
{
    if (item.id.size() > kMostIdChars) {
        qWarning("play list: an id of %d characters left out", int(item.id.size()));
        return false;
    }
    *kept = item;
    if (kept->name.size() > kMostNameChars) {
        // Never half a surrogate pair.
        const int cut =
            kept->name.at(kMostNameChars - 1).isHighSurrogate() ? kMostNameChars - 1 : kMostNameChars;
        kept->name.truncate(cut);
    }
    if (kept->len.size() > kMostLenChars) {
        kept->len.clear();
    }
    return true;
}

bool TuvoCurrPlayListManager::hasRoomFor(const QString& id)
{
    if (_order.size() < kMostSounds || _items.contains(id)) {
        return true;
    }
    if (!_fullLogged) {
        _fullLogged = true;
        qWarning("play list full at %d sounds: new ones are left out", kMostSounds);
    }
    emit signal_leftOut(1);
    return false;
}

void TuvoCurrPlayListManager::insertItem(const PlayListItem& given, QString afterId)
{
    PlayListItem item;
    if (!keepable(given, &item) || !hasRoomFor(item.id)) {
        return;
    }
    {
        QMutexLocker lock(&_mutex);
        placeId(item.id, afterId);
        _items.insert(item.id, item);
    }
    saveSoon();
}

void TuvoCurrPlayListManager::moveItem(const PlayListItem& given, const QString& afterId)
{
    PlayListItem item;
    if (!keepable(given, &item)) {
        return;
    }
    if (!_items.contains(item.id)) {
        insertItem(item, afterId);
        return;
    }
    {
        QMutexLocker lock(&_mutex);
        _order.removeOne(item.id);
        placeId(item.id, afterId);
        _items.insert(item.id, item);
    }
    saveSoon();
}

int TuvoCurrPlayListManager::appendItems(const QVector<PlayListItem>& items)
{
    int appended = 0;
    int leftOut = 0;
    {
        QMutexLocker lock(&_mutex);
        for (const PlayListItem& given : items) {
            PlayListItem item;
            if (!keepable(given, &item) || _items.contains(item.id)) {
                continue;
            }
            if (_order.size() >= kMostSounds) {
                ++leftOut;
                continue;
            }
            _order.append(item.id);
            _items.insert(item.id, item);
            ++appended;
        }
    }
    if (appended > 0) {
        saveCache();
    }
    if (leftOut > 0) {
        qWarning("play list full at %d sounds: %d new ones left out", kMostSounds, leftOut);
        emit signal_leftOut(leftOut);
    }
    return appended;
}

void TuvoCurrPlayListManager::remove(const QString& id)
{
    {
        QMutexLocker lock(&_mutex);
        if (_items.remove(id) > 0) {
            _order.removeOne(id);
        }
    }
    _fullLogged = _fullLogged && _order.size() >= kMostSounds;
    saveCache();
}

void TuvoCurrPlayListManager::clear()
{
    _items.clear();
    _order.clear();
    _fullLogged = false;
    emit signal_playListClear();
    saveCache();
}

void TuvoCurrPlayListManager::updateItem(const PlayListItem& given)
{
    PlayListItem item;
    if (!keepable(given, &item)) {
        return;
    }
    if (!_items.contains(item.id)) {
        insertItem(item, QString());
        savePending();
        return;
    }
    _items.insert(item.id, item);
    saveCache();
    emit signal_itemUpdated(item.id);
}

QString TuvoCurrPlayListManager::getCurrentId() const
{
    if (_order.isEmpty()) {
        return QStringLiteral("0");
    }
    if (_currentId.isEmpty() || _order.size() == 1) {
        return _order.first();
    }
    return _currentId;
}

void TuvoCurrPlayListManager::setCurrentId(const int& id)
{
    _currentId = QString::number(id);
}

bool TuvoCurrPlayListManager::firstIsTheAnswer() const
{
    return getCurrentId().toInt() <= 0 || _order.size() == 1;
}

void TuvoCurrPlayListManager::getNextId(QString* out) const
{
    if (_order.isEmpty()) {
        return;
    }
    if (firstIsTheAnswer()) {
        *out = _order.first();
        return;
    }
    // A current id that is not listed counts as the first entry.
    const int index = qMax(_order.indexOf(getCurrentId()), 0);
    *out = index + 1 < _order.size() ? _order.at(index + 1) : _order.first();
}

void TuvoCurrPlayListManager::getPrevId(QString* out) const
{
    if (_order.isEmpty()) {
        return;
    }
    if (firstIsTheAnswer()) {
        *out = _order.first();
        return;
    }
    const int index = _order.indexOf(getCurrentId());
    *out = index > 0 ? _order.at(index - 1) : _order.last();
}

void TuvoCurrPlayListManager::getRandomId(QString* out) const
{
    if (_order.isEmpty()) {
        return;
    }
    if (firstIsTheAnswer()) {
        *out = _order.first();
        return;
    }
    // Any entry, the current one included.
    *out = _order.at(int(QRandomGenerator::global()->bounded(quint32(_order.size()))));
}

void TuvoCurrPlayListManager::getRandomIdBesides(const QSet<QString>& leftOut, QString* out) const
{
    if (_order.isEmpty()) {
        return;
    }
    if (firstIsTheAnswer()) {
        *out = _order.first();
        return;
    }
    int left = 0;
    for (const QString& id : leftOut) {
        left += _items.contains(id) ? 1 : 0;
    }
    if (left >= _order.size()) {
        return;
    }
    int pick = int(QRandomGenerator::global()->bounded(quint32(_order.size() - left)));
    for (const QString& id : _order) {
        if (!leftOut.contains(id) && pick-- == 0) {
            *out = id;
            return;
        }
    }
}

void TuvoCurrPlayListManager::loadCache()
{
    QFile file(catchFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Read as a stream: what the start holds is what the list keeps, whatever the file's size.
    QStringList order;
    QHash<QString, PlayListItem> items;
    bool cut = false; // what the list keeps differs from what the file says
    bool begun = false;
    // A list given again replaces the one before it, which the file then loses when written again.
    const auto begin = [&] {
        cut = begun;
        begun = true;
        order.clear();
        items.clear();
    };
    const auto take = [&](const PlayListItem& read) {
        if (order.size() >= kMostSounds) {
            cut = true;
            return false;
        }
        // An id listed twice would break the one-place-per-id rule: the first one stays.
        PlayListItem item;
        if (!keepable(read, &item) || items.contains(item.id)) {
            cut = true;
            return true;
        }
        cut = cut || item.name.size() != read.name.size() || item.len.size() != read.len.size();
        order.append(item.id);
        items.insert(item.id, item);
        return true;
    };
    // One character more than kept: a longer text is told from one at the bound.
    const PlayListCacheReader::Result read =
        PlayListCacheReader::read(&file, kMostCacheBytes, kMostNameChars + 1, begin, take);
    const bool oversized = file.size() > kMostCacheBytes;
    file.close();
    if (order.size() >= kMostSounds && read.entries > kMostSounds) {
        qWarning("catch.dat lists %lld sounds or more: only the first %d are read", read.entries,
                 kMostSounds);
    }
    switch (read.outcome) {
    case PlayListCacheReader::Outcome::NoList:
        break;
    case PlayListCacheReader::Outcome::Malformed:
        qWarning("catch.dat is not JSON: the play list starts empty");
        break;
    case PlayListCacheReader::Outcome::CutAtBound:
        qWarning("catch.dat is longer than %lld bytes: only the list's entries before that are read",
                 kMostCacheBytes);
        Q_FALLTHROUGH();
    case PlayListCacheReader::Outcome::Read:
        _order = order;
        _items = items;
        break;
    }
    // Written again once, within the bounds, so that the next start reads only what it keeps. A
    // file within them that is not JSON stays as it is until the list changes.
    if (oversized || (cut && read.outcome == PlayListCacheReader::Outcome::Read)) {
        saveCache();
    }
}

QByteArray TuvoCurrPlayListManager::cacheBytes(const QStringList& order,
                                               const QHash<QString, PlayListItem>& items)
{
    QJsonArray array;
    for (const QString& id : order) {
        const PlayListItem item = items.value(id);
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), item.id);
        entry.insert(QStringLiteral("name"), item.name);
        entry.insert(QStringLiteral("like"), item.like);
        entry.insert(QStringLiteral("len"), item.len);
        array.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("arr"), array}}).toJson(QJsonDocument::Indented);
}

void TuvoCurrPlayListManager::saveSoon()
{
    if (!_saveTimer.isActive()) {
        _saveBy.setRemainingTime(kLongestSaveWaitMs);
    }
    _saveTimer.start(int(qBound<qint64>(0, _saveBy.remainingTime(), kQuietBeforeSaveMs)));
}

void TuvoCurrPlayListManager::savePending()
{
    if (_saveTimer.isActive()) {
        saveCache();
    }
}

void TuvoCurrPlayListManager::saveCache()
{
    _saveTimer.stop();
    // Written whole to a temporary file and put in place: a failed write keeps the previous list.
    // On the disk before it is named (QSaveFile's own flush at its commit fails nothing), and its
    // folder after.
    const QString path = catchFilePath();
    QSaveFile file(path);
    int error = 0;
    if (file.open(QIODevice::WriteOnly)) {
        // A short write or a failed flush must not reach commit, which would put the torn file in
        // place.
        const QByteArray bytes = cacheBytes(_order, _items);
        if (file.write(bytes) != bytes.size() || !file.flush() ||
            (error = DurableName::flushFile(file.handle())) != 0) {
            file.cancelWriting();
        }
        if (file.commit()) {
            error = DurableName::flushFolderOf(QFile::encodeName(path).constData());
            if (error == 0) {
                return;
            }
        }
    }
    qWarning("catch.dat could not be saved:%s",
             qUtf8Printable(error != 0 ? qt_error_string(error) : file.errorString()));
}
