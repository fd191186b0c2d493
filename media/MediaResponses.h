#pragma once

#include "media/BellBuyInfo.h"
#include "media/BellTryListenInfo.h"
#include "media/EntityResponse.h"
#include "media/soundInfoEntity.h"
#include "net/tuvoBellEditInfo.h"

// The result of "/sound/info-ids": an object whose "list" holds the sounds.
class SoundsAllInfo
{
public:
    static void fromJson(const QJsonValue& value, SoundsAllInfo* out)
    {
        soundInfoListFromJson(value.toObject().value(QStringLiteral("list")), &out->list);
    }

    tuvoSoundsAllInfo_t list;
};

using SoundInfoResponse = EntityResponse<soundInfoEntity>;
using SoundsAllInfoResponse = EntityResponse<SoundsAllInfo>;
using BellBuyInfoResponse = EntityResponse<BellBuyInfo>;
using BellTryListenResponse = EntityResponse<BellTryListenInfo>;
using BellEditInfoResponse = EntityResponse<tuvoBellEditInfo>;
