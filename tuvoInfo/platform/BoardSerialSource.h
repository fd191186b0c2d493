#pragma once

#include <string>

namespace tuvoinfo {

// Where the main board's serial number comes from.
class BoardSerialSource
{
public:
    virtual ~BoardSerialSource() = default;
    // The raw text that holds the serial number; false when there is none.
    virtual bool read(std::string& text) = 0;
};

} // namespace tuvoinfo
