#pragma once

#include <QString>

// A form upload to the object storage: POST multipart/form-data with the parts token, key and file
// (in that order) to the upload host. Blocking, with its own network access manager and event loop,
// so it runs on any thread (an upload worker's, say). The upload token is never logged.
class ObjectStore
{
public:
    struct Result
    {
        int code = 0; // the HTTP status; 0 when none came (refused, timed out, stopped, no file)
        QString key;  // the stored key, as the storage answered it
        QString hash;
        QString error; // the storage's {"error"} or the transport's text
    };

    static constexpr int kDefaultTimeoutMs = 60000;
    // The storage answers a few hundred bytes of JSON; a larger answer fails the upload unread.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // host: an http(s) address (https when it names no scheme); a bare host posts to "/". stop, when given,
    // is polled and ends the upload early.
    static Result putFile(const QString& host, const QString& token, const QString& key,
                          const QString& localFile, int timeoutMs = kDefaultTimeoutMs,
                          bool (*stop)(void*) = nullptr, void* stopContext = nullptr);
};
