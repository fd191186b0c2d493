#pragma once

#include "CryptoProvider.h"

#include <string>

namespace tuvoinfo {

class RoamingFolder;

// The user's key-exchange pair (the default key container): an RSA key in an unencrypted PKCS#8
// file of mode 0600 in a 0700 folder below the roaming folder. A key file or folder of another
// user's, a key file that others may read or write, or a link is refused; the folder is tightened
// to 0700 when others may enter it. The folder that holds it must be the user's or root's, and not
// writable by group or others unless its sticky bit is set: whoever may write there could swap the
// keys folder. Each call opens the keys folder once, without following a link, and works from that
// descriptor, so a name swapped meanwhile is never followed.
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

    // folder: the keys folder, an absolute path.
    explicit KeyExchangeStore(std::string folder);
    // <roaming>/tuvoInfo/keys; false when the roaming folder is unknown.
    static bool defaultFolder(RoamingFolder& roaming, std::string& folder);

    // The stored pair, or null when there is none or it cannot be read.
    PKeyPtr load(CryptoProvider& provider) const;
    // The stored pair, made once when there is none yet. Concurrent first uses agree on one pair.
    PKeyPtr loadOrCreate(CryptoProvider& provider) const;

private:
    std::string _folder;
};

} // namespace tuvoinfo
