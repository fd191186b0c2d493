#pragma once

#include "RoamingFolder.h"

namespace tuvoinfo {

// $XDG_DATA_HOME, else $HOME/.local/share (the home from the password database when HOME is unset).
class XdgRoamingFolder : public RoamingFolder
{
public:
    bool lookup(std::string& path) override;
};

} // namespace tuvoinfo
