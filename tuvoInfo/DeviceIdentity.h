#pragma once

#include "platform/AdapterList.h"
#include "platform/BoardSerialSource.h"

#include <string>
#include <vector>

namespace tuvoinfo {

// The device identifier: the first adapter's address followed by the board serial.
class DeviceIdentity
{
public:
    enum : std::size_t
    {
        AddressChars = 17,
        MaxSerialChars = 127,
        MaxSize = 145
    };

    DeviceIdentity(AdapterList& adapters, BoardSerialSource& serial);

    // 1 done; -1 when out is null, the list cannot be read or holds no usable adapter.
    int write(char* out);

    // Loopback skipped; in index order the first backed by a device, else the first with a non-zero
    // six-byte address.
    static bool pickAdapter(const std::vector<NetworkAdapter>& adapters, NetworkAdapter& chosen);
    // Up to the first NUL, without blanks, carriage returns and line feeds, at most 127 characters.
    static std::string serialFromText(const std::string& text);

private:
    AdapterList& m_adapters;
    BoardSerialSource& m_serial;
};

} // namespace tuvoinfo
