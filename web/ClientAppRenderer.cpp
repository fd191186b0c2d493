#include "web/ClientAppRenderer.h"

#include "web/messageRouterConfig.h"

#include <QtDebug>

void writeFile(const char* text)
{
    qDebug("writeFile:%s", text);
}

ClientAppRenderer::ClientAppRenderer() : _messageRouter(new MessageRouterRendererSide(messageRouterConfig()))
{
    writeFile("ClientAppRenderer function called...");
}

ClientAppRenderer::~ClientAppRenderer() = default;
