// A caller that knows only the public header: it links the library and uses every member.
#include "TuvoInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {
int failures = 0;

// Records each failure instead of stopping, so every member is still exercised and each failed
// check is printed.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

bool writeBytes(const std::string& path, const std::string& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The file is closed even after a short write, and both the write and the close must succeed.
    return std::fclose(f) == 0 && ok;
}

std::string readBytes(const std::string& path)
{
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A marker text rather than an empty string, so a failed read cannot compare equal to
        // empty output.
        return "<unreadable>";
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.append(buffer, got);
    }
    std::fclose(f);
    return data;
}

bool isHex40(const char* text)
{
    for (int i = 0; i < 40; ++i) {
        // strchr also finds the terminating '\0' of its set, so a NUL would count as hex without
        // the second test.
        if (!std::strchr("0123456789abcdef", text[i]) || text[i] == '\0') {
            return false;
        }
    }
    return true;
}
} // namespace

int main()
{
    // A private roaming folder, so the key-exchange pair never lands in a real home.
    char root[] = "/tmp/tuvoinfo-consumer-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; exit code 2 marks a setup failure, apart from 1 for
    // failed checks.
    if (!::mkdtemp(root)) {
        return 2;
    }
    const std::string base = root;
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);

    TuvoInfo info;
    TuvoInfo* other = new TuvoInfo;
    check(&(*other = info) == other, "operator= returns *this");
    delete other;

    char mac[TuvoInfo::MacIdSize];
    const int macResult = info.getMacId(mac);
    // Either result is accepted; the text is checked only when the call reports 1.
    check(macResult == 1 || macResult == -1, "getMacId result");
    if (macResult == 1) {
        check(std::strlen(mac) >= 17 && mac[2] == '-' && mac[14] == '-', "getMacId address form");
    }
    check(info.getMacId(nullptr) == -1, "getMacId null");

    const unsigned now = static_cast<unsigned>(std::time(nullptr));
    const unsigned stamp = info.getTimeStamp();
    // Allows up to 2 seconds of difference either way between the stamp and the clock.
    check(stamp + 2 >= now && stamp <= now + 2, "getTimeStamp near the clock");

    char sha[TuvoInfo::Sha1Size];
    char abc[] = "abc";
    // The expected value is the well-known SHA-1 test vector for "abc".
    check(info.getSha1(sha, abc) == 1 && std::strcmp(sha, "a9993e364706816aba3e25717850c26c9cd0d89d") == 0,
          "getSha1 of abc");

    char sn[TuvoInfo::TuvosnSize];
    char first[] = "first";
    char second[] = "second";
    // A zero or unparsable time after the slash fails the check.
    check(info.getTuvosn(first, second, sn) == 1 && isHex40(sn) && sn[40] == '/' &&
              std::strtoll(sn + 41, nullptr, 10) != 0,
          "getTuvosn form");

    char roaming[TuvoInfo::RoamingPathSize];
    // The roaming path must be exactly the XDG_DATA_HOME set above.
    check(info.getAppDataRomingPath(roaming) && base == roaming, "getAppDataRomingPath");

    std::string plain = base + "/plain.bin";
    std::string sealed = base + "/sealed.bin";
    std::string opened = base + "/opened.bin";
    std::string data;
    for (int i = 0; i < 5000; ++i) {
        // 5000 bytes of a varied pattern; values past 127 wrap when converted to char.
        data.push_back(static_cast<char>(i * 7 + i / 13));
    }
    check(writeBytes(plain, data), "fixture written");
    char password[] = "secret";
    check(info.entryMusic(&plain[0], &sealed[0], password), "entryMusic with a password");
    // Sealed output keeps the input's size but must not equal the input.
    check(readBytes(sealed).size() == data.size() && readBytes(sealed) != data, "password output size");
    check(info.DentryMusic(&sealed[0], &opened[0], password) && readBytes(opened) == data,
          "DentryMusic with a password");
    // Overwrites the sealed file from the password round, so only the no-password result is opened
    // next.
    check(info.entryMusic(&plain[0], &sealed[0], nullptr), "entryMusic without a password");
    check(info.DentryMusic(&sealed[0], &opened[0], nullptr) && readBytes(opened) == data,
          "DentryMusic without a password");

    for (const std::string& file : {plain, sealed, opened, base + "/tuvoInfo/keys/exchange-key.pem"}) {
        ::unlink(file.c_str());
    }
    // The deepest folder is removed first, because rmdir removes only empty folders.
    for (const std::string& folder : {base + "/tuvoInfo/keys", base + "/tuvoInfo", base}) {
        ::rmdir(folder.c_str());
    }
    if (failures == 0) {
        std::printf("tuvoInfo consumer: all members used\n");
    }
    return failures == 0 ? 0 : 1;
}
