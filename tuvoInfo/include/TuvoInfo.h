#pragma once

// Device identity, time stamps, SHA-1, the "sn" signature, the roaming folder and a file cipher.
// Every text result goes into a buffer owned by the caller; no size is passed, so each function has
// a fixed maximum output (bytes, terminating NUL included):
//   getMacId              145  (17 for the address, at most 127 for the board serial, 1)
//   getSha1                41
//   getTuvosn              53  (40 + "/" + at most 11 + 1)
//   getAppDataRomingPath  260
// The object itself holds nothing: create one anywhere and call its members from any thread.

#if defined(__GNUC__)
#define TUVOINFO_API __attribute__((visibility("default")))
#else
#define TUVOINFO_API
#endif

class TUVOINFO_API TuvoInfo
{
public:
    enum : unsigned
    {
        MacIdSize = 145,
        Sha1Size = 41,
        TuvosnSize = 53,
        RoamingPathSize = 260,
    };

    // Copies nothing; returns *this.
    TuvoInfo& operator=(const TuvoInfo& other);

    // First adapter's address ("xx-xx-xx-xx-xx-xx") followed by the board serial, if any.
    // 1 done; -1 when out is null or no adapter can be read.
    int getMacId(char* out);
    // Seconds since 1970-01-01 00:00 UTC, low 32 bits.
    unsigned int getTimeStamp();
    // 40 lower-case hex digits of the SHA-1 of text. 1 done; -1 when a pointer is null.
    int getSha1(char* out, char* text);
    // SHA-1 hex of (time, marker, first + second cut to 1024 bytes), "/", the time in decimal.
    // 1 done; -1 when a pointer is null.
    int getTuvosn(char* first, char* second, char* out);
    // RC4 file cipher: a non-empty password derives the key, otherwise a random key wrapped with the
    // user's key-exchange pair heads the file. True on success.
    bool entryMusic(char* srcPath, char* dstPath, char* password);
    bool DentryMusic(char* srcPath, char* dstPath, char* password);
    // The user's roaming application-data folder. False (and an empty text) when it is unknown or
    // longer than the buffer.
    bool getAppDataRomingPath(char* out);
};
