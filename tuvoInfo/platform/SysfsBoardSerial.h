#pragma once

#include "BoardSerialSource.h"

namespace tuvoinfo {

// The firmware's board serial as the kernel shows it (readable by root only on most machines).
class SysfsBoardSerial : public BoardSerialSource
{
public:
    static const char* defaultPath();

    explicit SysfsBoardSerial(std::string path = defaultPath());
    bool read(std::string& text) override;

private:
    std::string m_path;
};

} // namespace tuvoinfo
