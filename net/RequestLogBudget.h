#pragma once

#include "core/LogBudget.h"

#include <optional>

// The log budget in force where a request was made (LogBudget::current()), for the lines its reply
// events cause later, from the event loop: a page's requests cost the page's budget, whatever the
// road. Held by the request's holders; any thread, as LogBudget.
class RequestLogBudget
{
public:
    RequestLogBudget() : _budget(LogBudget::current()) {}

    LogBudget* budget() const { return _budget; }

    // The request's budget while it lives; lines of a request that no page made stay as they are.
    class Scope
    {
    public:
        explicit Scope(const RequestLogBudget& of)
        {
            if (of._budget) {
                _scope.emplace(of._budget);
            }
        }

    private:
        std::optional<LogBudget::Scope> _scope;
    };

private:
    LogBudget* _budget;
};
