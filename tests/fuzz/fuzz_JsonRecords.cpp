// libFuzzer target: any reply text read into every record of the service and the settings ends
// without a crash, a malformed text leaves the record as it was, and what the stored records write
// reads back to itself.
#include "FuzzSupport.h"
#include "bell/BellResponses.h"
#include "core/BaseEntity.h"
#include "core/JsonEntity.h"
#include "media/MediaResponses.h"
#include "media/PlayerInfo.h"
#include "net/LoginInfo.h"
#include "net/TokenInfoResponse.h"
#include "net/UserInfoResponse.h"

#include <cstddef>
#include <cstdint>

// The settings layer loads the translations' resource, which this target has no use for.
int qInitResources_languages()
{
    return 1;
}

namespace {
using fuzz::check;

template <typename T> void read(const QString& text)
{
    T record;
    parseJsonEntity(text, &record);
}

// Written and read again, a stored record is the same record.
template <typename T, typename Same> void roundTrip(const QString& text, Same same)
{
    T record;
    if (!parseJsonEntity(text, &record)) {
        return;
    }
    T again;
    check(parseJsonEntity(toJsonText(record), &again));
    check(same(record, again));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQtMessages();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    // Malformed text changes nothing.
    BaseEntity base(7, QStringLiteral("kept"));
    if (!parseJsonEntity(text, &base)) {
        check(base.state == 7 && base.message == QLatin1String("kept"));
    }
    read<TokenInfoResponse>(text);
    read<UserInfoResponse>(text);
    read<SoundInfoResponse>(text);
    read<SoundsAllInfoResponse>(text);
    read<BellBuyInfoResponse>(text);
    read<BellTryListenResponse>(text);
    read<BellEditInfoResponse>(text);
    read<BellLogIdResponse>(text);
    read<BellIdResponse>(text);
    read<BellDownloadResponse>(text);
    read<UploadTokenResponse>(text);
    read<UserCoinsResponse>(text);

    roundTrip<LoginInfo>(text, [](const LoginInfo& a, const LoginInfo& b) {
        return a.username == b.username && a.password == b.password &&
               a.shouldRememberPassword == b.shouldRememberPassword && a.shouldAutoLogin == b.shouldAutoLogin;
    });
    roundTrip<PlayerInfo>(text, [](const PlayerInfo& a, const PlayerInfo& b) {
        return a.soundId == b.soundId && a.volume == b.volume && a.playType == b.playType;
    });
    // The setting as read gives values in range, whatever was stored.
    const PlayerInfo stored = PlayerInfo::fromSettingText(text);
    check(stored.volume >= 0 && stored.volume <= 100 && stored.playType >= 0 && stored.playType <= 2);
    check(stored.soundId.toInt() >= 0);
    return 0;
}
