#pragma once

#include "AdapterList.h"

namespace tuvoinfo {

// Adapters from getifaddrs (link-layer entries); a device link under /sys/class/net marks hardware.
class LinuxAdapterList : public AdapterList
{
public:
    bool read(std::vector<NetworkAdapter>& adapters) override;
};

} // namespace tuvoinfo
