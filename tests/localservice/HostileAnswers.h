#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class LocalService;
struct LocalResponse;

// Answers of a hostile or broken service that are well formed but of any size: a search with tens
// of thousands of hits, a picture of 20000 x 20000 pixels, a play list of 20,000 sounds, downloads
// of 3,000 MiB with and without a declared length, a storage answer without an end, and a video
// where a sound is expected. Scripted on a path like the faults.
class HostileAnswers
{
public:
    static QStringList kinds();
    // False for an unknown kind.
    static bool response(const QString& kind, const LocalService& service, LocalResponse* out);
    // The demo as a hostile service answers it: every search, the user's picture, sound 2's cover,
    // sound 3's cover (without a length) and every play list. After the service has started.
    static void scriptDemo(LocalService* service);

    static constexpr int kSearchHits = 40000;
    static constexpr int kListSounds = 20000;
    static constexpr int kPictureSide = 20000;
    static constexpr qint64 kDownloadBytes = 3000LL * 1024 * 1024;
    static constexpr int kVideoSeconds = 30;
};
