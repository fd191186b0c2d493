#include "TuvoInfo.h"

#include "DeviceIdentity.h"
#include "FileCipher.h"
#include "OutputText.h"
#include "Sha1Digest.h"
#include "SnSigner.h"
#include "platform/LinuxAdapterList.h"
#include "platform/SysfsBoardSerial.h"
#include "platform/SystemClock.h"
#include "platform/XdgRoamingFolder.h"

#include <cstring>
#include <string>

#ifndef TUVOINFO_SN_MARKER
#error "TUVOINFO_SN_MARKER must name the signature marker"
#endif

using namespace tuvoinfo;

static_assert(std::size_t(TuvoInfo::MacIdSize) == std::size_t(DeviceIdentity::MaxSize),
              "device identifier size");
static_assert(std::size_t(TuvoInfo::Sha1Size) == std::size_t(Sha1Digest::HexSize), "digest text size");
static_assert(std::size_t(TuvoInfo::TuvosnSize) == std::size_t(SnSigner::MaxSize), "signature size");
static_assert(sizeof(TUVOINFO_SN_MARKER) == 7, "the signature marker has six characters");

TuvoInfo& TuvoInfo::operator=(const TuvoInfo&)
{
    return *this;
}

int TuvoInfo::getMacId(char* out)
{
    LinuxAdapterList adapters;
    SysfsBoardSerial serial;
    return DeviceIdentity(adapters, serial).write(out);
}

unsigned int TuvoInfo::getTimeStamp()
{
    return static_cast<unsigned int>(SystemClock().now());
}

int TuvoInfo::getSha1(char* out, char* text)
{
    if (!out || !text) {
        return -1;
    }
    Sha1Digest digest;
    digest.update(text, std::strlen(text));
    digest.finishHex(out);
    return 1;
}

int TuvoInfo::getTuvosn(char* first, char* second, char* out)
{
    SystemClock clock;
    return SnSigner(clock, TUVOINFO_SN_MARKER).sign(first, second, out);
}

bool TuvoInfo::entryMusic(char* srcPath, char* dstPath, char* password)
{
    XdgRoamingFolder roaming;
    return FileCipher(roaming).encryptFile(srcPath, dstPath, password);
}

bool TuvoInfo::DentryMusic(char* srcPath, char* dstPath, char* password)
{
    XdgRoamingFolder roaming;
    return FileCipher(roaming).decryptFile(srcPath, dstPath, password);
}

bool TuvoInfo::getAppDataRomingPath(char* out)
{
    if (!out) {
        return false;
    }
    std::string path;
    if (!XdgRoamingFolder().lookup(path)) {
        out[0] = '\0';
        return false;
    }
    return writeBounded(out, RoamingPathSize, path.c_str(), path.size());
}
