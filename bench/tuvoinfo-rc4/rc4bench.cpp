// Encrypts and decrypts one file with a password through the library: tuvoBenchRc4 SRC ENC DEC PASSWORD
#include "TuvoInfo.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tuvoBenchRc4 SRC ENC DEC PASSWORD\n");
        return 2;
    }
    TuvoInfo info;
    if (!info.entryMusic(argv[1], argv[2], argv[4])) {
        std::fprintf(stderr, "entryMusic failed\n");
        return 1;
    }
    if (!info.DentryMusic(argv[2], argv[3], argv[4])) {
        std::fprintf(stderr, "DentryMusic failed\n");
        return 1;
    }
    return 0;
}
