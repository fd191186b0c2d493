#include "DeviceIdentity.h"

#include "OutputText.h"

#include <cstdio>

namespace tuvoinfo {

namespace {
bool isSixByte(const NetworkAdapter& a)
{
    return a.addressLength == 6;
}

bool isNonZero(const NetworkAdapter& a)
{
    for (unsigned i = 0; i < 6; ++i) {
        if (a.address[i] != 0) {
            return true;
        }
    }
    return false;
}
} // namespace

DeviceIdentity::DeviceIdentity(AdapterList& adapters, BoardSerialSource& serial)
    : m_adapters(adapters), m_serial(serial)
{}

bool DeviceIdentity::pickAdapter(const std::vector<NetworkAdapter>& adapters, NetworkAdapter& chosen)
{
    for (const NetworkAdapter& a : adapters) {
        if (!a.loopback && a.hasDevice && isSixByte(a)) {
            chosen = a;
            return true;
        }
    }
    for (const NetworkAdapter& a : adapters) {
        if (!a.loopback && isSixByte(a) && isNonZero(a)) {
            chosen = a;
            return true;
        }
    }
    return false;
}

std::string DeviceIdentity::serialFromText(const std::string& text)
{
    std::string serial;
    for (char c : text) {
        if (c == '\0' || serial.size() == MaxSerialChars) {
            break;
        }
        if (c != ' ' && c != '\r' && c != '\n') {
            serial.push_back(c);
        }
    }
    return serial;
}

int DeviceIdentity::write(char* out)
{
    if (!out) {
        return -1;
    }
    std::vector<NetworkAdapter> adapters;
    NetworkAdapter chosen;
    if (!m_adapters.read(adapters) || !pickAdapter(adapters, chosen)) {
        return -1;
    }
    char text[MaxSize];
    const unsigned char* m = chosen.address;
    std::snprintf(text, AddressChars + 1, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    std::string raw;
    std::string serial;
    if (m_serial.read(raw)) {
        serial = serialFromText(raw);
    }
    serial.copy(text + AddressChars, MaxSerialChars);
    const std::size_t length = AddressChars + serial.size();
    return writeBounded(out, MaxSize, text, length) ? 1 : -1;
}

} // namespace tuvoinfo
