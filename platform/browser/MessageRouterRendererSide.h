#pragma once

#include "platform/browser/MessageRouterConfig.h"

#include <QString>

// The page side of the query router: the script that puts the query and cancel functions into the
// window of every frame. Qt WebEngine runs no code of ours in its renderers, so the script is
// installed from the browser process into each page.
class MessageRouterRendererSide
{
public:
    explicit MessageRouterRendererSide(const MessageRouterConfig& config);

    // Name of the channel object that carries queries to the browser side.
    static QString channelObjectName();
    // Text of the answer to a query that no handler took.
    static QString canceledMessage();
    // Unanswered queries of one page; past them a query is answered as cancelled without being sent.
    static constexpr int kMaxPendingQueries = 1000;

    QString scriptSource() const;
    MessageRouterConfig config() const { return _config; }

private:
    MessageRouterConfig _config;
};
