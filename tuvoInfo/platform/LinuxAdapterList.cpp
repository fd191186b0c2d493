/*
 * Lists the machine's network interfaces through getifaddrs and keeps only the link-layer
 * (AF_PACKET) entries, which carry the interface index and hardware address. Each kept entry
 * becomes a NetworkAdapter with its name, index, loopback flag, address and whether sysfs shows a
 * device link for it. The list is then ordered by interface index.
 */
#include "LinuxAdapterList.h"

#include <algorithm>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tuvoinfo {

bool LinuxAdapterList::read(std::vector<NetworkAdapter>& adapters)
{
    adapters.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        NetworkAdapter adapter;
        adapter.name = it->ifa_name;
        adapter.index = static_cast<unsigned>(link->sll_ifindex);
        adapter.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        // At most the adapter's buffer size is copied, so a longer link address is cut short
        // rather than overrunning the buffer.
        adapter.addressLength = std::min<unsigned>(link->sll_halen, sizeof adapter.address);
        std::memcpy(adapter.address, link->sll_addr, adapter.addressLength);
        // A name with a slash would leave /sys/class/net.
        if (adapter.name.find('/') == std::string::npos) {
            const std::string device = "/sys/class/net/" + adapter.name + "/device";
            adapter.hasDevice = ::access(device.c_str(), F_OK) == 0;
        }
        adapters.push_back(adapter);
    }
    ::freeifaddrs(list);
    // A stable sort keeps getifaddrs order among entries that share an index.
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const NetworkAdapter& a, const NetworkAdapter& b) { return a.index < b.index; });
    return true;
}

} // namespace tuvoinfo
