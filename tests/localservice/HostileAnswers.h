#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class LocalService;
struct LocalResponse;

// Answers of a hostile or broken service that are well formed but of any size, scripted on a path
// like the faults: a search with tens of thousands of hits, a picture of 20000 x 20000 pixels, one
// of 4096 x 4096 in 16-bit RGBA, a picture of 8 MiB that does not decode, a play list of 20,000
// sounds, liked lists of 20,000 and 80,000 sounds, any sound asked for (also with 20,000 cookies
// and 20,000 other header lines), an m4a holding a cover of 256 MiB, downloads of 3,000 MiB with
// and without a declared length, a sound name of 4 MiB, a login token of 1 MiB, a storage answer
// without an end, a video where a sound is expected, a ringtone's download answer with a hostile
// name ("bell-named-KEY", DemoBells::hostileName).
class HostileAnswers
{
public:
    static QStringList kinds();
    // False for an unknown kind.
    static bool response(const QString& kind, const LocalService& service, LocalResponse* out);
    // The demo as a hostile service answers it: every search, the user's picture, sound 2's cover,
    // sound 3's cover (without a length), every play list and the liked list (80,000 sounds), and
    // every API answer with kDemoHeaderLines cookies and as many other header lines; the demo's
    // ringtones under hostile names (DemoBells::useHostileNames).
    // After the service has started.
    static void scriptDemo(LocalService* service);
    // Sounds kCoverSoundsFirst on, each with a cover of its own at kOwnCoverPath?sound=ID (not
    // found until a kind is scripted there). After the demo is installed.
    static void addCoverSounds(LocalService* service);

    static constexpr int kSearchHits = 40000;
    static constexpr int kListSounds = 20000;
    // "huge-likes": the liked list as long as fits under the client's 4 MiB answer bound;
    // "long-likes": a keen listener's 20,000. "huge-list-from-N": a sound list answer of
    // kListSounds, demo sound 1 first, then sounds N+1 onwards. "any-sound": every sound's details,
    // playing the first demo tone.
    static constexpr int kHugeLikes = 80000;
    // "huge-cookies": any sound's details, the head with this many Set-Cookie lines and as many
    // other lines.
    static constexpr int kHeaderLines = 20000;
    // Fewer on every answer of the demo: Qt's network thread reads a head a byte at a time (20,000
    // lines take it about a second), and the demo must still answer quickly.
    static constexpr int kDemoHeaderLines = 2000;
    // "cover-atom": any sound's details, its source at kCoverAtomPath; "cover-atom-m4a": there, an
    // m4a tone whose cover atom holds this many bytes.
    static constexpr qint64 kCoverAtomBytes = 256LL * 1024 * 1024;
    static const char kCoverAtomPath[];
    static constexpr int kLongLikes = 20000;
    static constexpr int kPictureSide = 20000;
    static constexpr qint64 kDownloadBytes = 3000LL * 1024 * 1024;
    // "huge-name": every sound a name of this many characters, the answer just under the client's
    // 4 MiB bound; "huge-token": a single-sign-on token of 1 MiB.
    static constexpr int kNameChars = 4 * 1024 * 1024 - 4096;
    static constexpr int kTokenChars = 1024 * 1024;
    static constexpr int kLargePictureSide = 4096;
    // The most a picture download may bring.
    static constexpr qint64 kUndecodableBytes = 8LL * 1024 * 1024;
    static constexpr int kCoverSoundsFirst = 1000;
    static constexpr int kCoverSounds = 1000;
    static const char kOwnCoverPath[];
    static constexpr int kVideoSeconds = 30;
};
