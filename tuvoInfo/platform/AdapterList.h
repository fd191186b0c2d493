#pragma once

#include <string>
#include <vector>

namespace tuvoinfo {

struct NetworkAdapter
{
    std::string name;
    unsigned index = 0; // interface index
    bool loopback = false;
    bool hasDevice = false; // backed by a hardware device
    unsigned addressLength = 0;
    unsigned char address[8] = {};
};

// The machine's network adapters.
class AdapterList
{
public:
    virtual ~AdapterList() = default;
    // False when the list cannot be read.
    virtual bool read(std::vector<NetworkAdapter>& adapters) = 0;
};

} // namespace tuvoinfo
