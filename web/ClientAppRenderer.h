#pragma once

#include "platform/browser/BrowserApp.h"
#include "platform/browser/MessageRouterRendererSide.h"

#include <memory>

// The renderer process's application object; it owns the renderer side of the query router.
class ClientAppRenderer : public BrowserApp
{
public:
    ClientAppRenderer();
    ~ClientAppRenderer() override;

    const MessageRouterRendererSide* messageRouter() const { return _messageRouter.get(); }

private:
    std::unique_ptr<MessageRouterRendererSide> _messageRouter;
};

// The renderer side's log: a debug line, no file.
void writeFile(const char* text);
