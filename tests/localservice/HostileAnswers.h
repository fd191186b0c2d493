#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class LocalService;
struct LocalResponse;

// Answers of a hostile or broken service that are well formed but of any size: a search with tens
// of thousands of hits, a picture of 20000 x 20000 pixels, one of 4096 x 4096 in 16-bit RGBA, a
// picture of 8 MiB that does not decode, a play list of 20,000 sounds, and downloads of 3,000 MiB
// with and without a declared length. Scripted on a path like the faults.
class HostileAnswers
{
public:
    static QStringList kinds();
    // False for an unknown kind.
    static bool response(const QString& kind, const LocalService& service, LocalResponse* out);
    // The demo as a hostile service answers it: every search, the user's picture, sound 2's cover,
    // sound 3's cover (without a length) and every play list. After the service has started.
    static void scriptDemo(LocalService* service);
    // Sounds kCoverSoundsFirst on, each with a cover of its own at kOwnCoverPath?sound=ID (not
    // found until a kind is scripted there). After the demo is installed.
    static void addCoverSounds(LocalService* service);

    static constexpr int kSearchHits = 40000;
    static constexpr int kListSounds = 20000;
    static constexpr int kPictureSide = 20000;
    static constexpr qint64 kDownloadBytes = 3000LL * 1024 * 1024;
    static constexpr int kLargePictureSide = 4096;
    // The most a picture download may bring.
    static constexpr qint64 kUndecodableBytes = 8LL * 1024 * 1024;
    static constexpr int kCoverSoundsFirst = 1000;
    static constexpr int kCoverSounds = 1000;
    static const char kOwnCoverPath[];
};
