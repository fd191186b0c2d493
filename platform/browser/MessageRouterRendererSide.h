#pragma once

#include "platform/browser/MessageRouterConfig.h"

#include <QString>

// The page side of the query router. Qt WebEngine runs no code of ours in its renderers, so it is
// two scripts installed from the browser process into each page: the query and cancel functions in
// the window of every frame, and, in a script world of the router's own, the main frame's end of the
// web channel that carries queries to the browser side. Page scripts never reach the channel; the
// functions hand each query over to the router's world, which takes what arrives there as no more
// than a query of that document.
class MessageRouterRendererSide
{
public:
    explicit MessageRouterRendererSide(const MessageRouterConfig& config);

    // Name of the channel object that carries queries to the browser side.
    static QString channelObjectName();
    // Text of the answer to a query that no handler took.
    static QString canceledMessage();
    // The script world that holds the channel.
    static quint32 channelWorldId();
    // Past these bounds a query is answered as cancelled at once, without being sent: unanswered
    // queries of one page; UTF-8 bytes of one query's request; characters (UTF-16 units, a script
    // string's length) of the requests of one page unanswered, so that what the browser side has
    // yet to read of a page stays small.
    static constexpr int kMaxPendingQueries = 1000;
    static constexpr int kMaxRequestBytes = 1024 * 1024;
    static constexpr int kMaxPendingLength = 8 * 1024 * 1024;
    // Characters of a document token; the channel's end makes them of 32.
    static constexpr int kMaxTokenLength = 64;

    // The query functions, for the main world of every frame.
    QString functionScriptSource() const;
    // The channel's end, for the channel's world of the main frame.
    QString channelScriptSource() const;
    MessageRouterConfig config() const { return _config; }

private:
    MessageRouterConfig _config;
};
