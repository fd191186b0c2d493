// libFuzzer target: any file given to tuvoInfo's decryption, with a password or with the user's
// key-exchange pair, ends without a crash; a failure leaves the destination as it was, and what
// encryption wrote decrypts to the same bytes.
#include "FileCipher.h"
#include "FuzzSupport.h"
#include "platform/RoamingFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {
using fuzz::check;

class TempRoaming : public tuvoinfo::RoamingFolder
{
public:
    TempRoaming()
    {
        char pattern[] = "/tmp/fuzz_FileCipher.XXXXXX";
        check(::mkdtemp(pattern) != nullptr);
        m_path = pattern;
    }
    bool lookup(std::string& path) override
    {
        path = m_path;
        return true;
    }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(out.good());
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder and one key-exchange pair for the whole run: making a pair takes long.
    static TempRoaming* const roaming = new TempRoaming;
    static tuvoinfo::FileCipher* const cipher = new tuvoinfo::FileCipher(*roaming);
    const std::string source = roaming->file("source");
    const std::string target = roaming->file("target");
    const std::string back = roaming->file("back");
    const std::string kept = "kept destination";
    const bool withPassword = size > 0 && (data[0] & 1);
    const char* const password = withPassword ? "fuzz" : nullptr;

    writeBytes(source, data, size);
    writeBytes(target, reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
    if (!cipher->decryptFile(source.c_str(), target.c_str(), password)) {
        check(readBytes(target) == kept);
    }

    check(cipher->encryptFile(source.c_str(), target.c_str(), password));
    check(cipher->decryptFile(target.c_str(), back.c_str(), password));
    check(readBytes(back) == readBytes(source));
    return 0;
}
