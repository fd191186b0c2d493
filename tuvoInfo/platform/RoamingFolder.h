#pragma once

#include <string>

namespace tuvoinfo {

// The user's roaming application-data folder.
class RoamingFolder
{
public:
    virtual ~RoamingFolder() = default;
    // False when it cannot be found.
    virtual bool lookup(std::string& path) = 0;
};

} // namespace tuvoinfo
