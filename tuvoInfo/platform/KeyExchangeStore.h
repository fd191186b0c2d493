#pragma once

#include "CryptoProvider.h"

#include <string>

namespace tuvoinfo {

class RoamingFolder;

// The user's key-exchange pair (the default key container): an RSA key in an unencrypted PKCS#8
// file of mode 0600 in a 0700 folder below the roaming folder. A key file or folder of another
// user's, a key file that others may read or write, or a link is refused; the folder is tightened
// to 0700 when others may enter it.
class KeyExchangeStore
{
public:
    enum : unsigned
    {
        KeyBits = 2048
    };
    enum : std::size_t
    {
        MaxKeyFile = 64 * 1024
    };

    explicit KeyExchangeStore(std::string folder);
    // <roaming>/tuvoInfo/keys; false when the roaming folder is unknown.
    static bool defaultFolder(RoamingFolder& roaming, std::string& folder);

    std::string keyPath() const;
    // The stored pair, or null when there is none or it cannot be read.
    PKeyPtr load(CryptoProvider& provider) const;
    // The stored pair, made once when there is none yet. Concurrent first uses agree on one pair.
    PKeyPtr loadOrCreate(CryptoProvider& provider) const;

private:
    std::string m_folder;
};

} // namespace tuvoinfo
