#pragma once

#include <QString>
#include <functional>

// The answer channel of one query; any thread. Ends after failure, or after success of a query that
// is not persistent.
class QueryCallback
{
public:
    using Sender = std::function<void(bool success, int errorCode, const QString& message)>;
    explicit QueryCallback(Sender sender) : _sender(std::move(sender)) {}

    void success(const QString& response) { _sender(true, 0, response); }
    void failure(int errorCode, const QString& errorMessage) { _sender(false, errorCode, errorMessage); }

private:
    Sender _sender;
};
