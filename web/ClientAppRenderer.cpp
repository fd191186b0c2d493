#include "web/ClientAppRenderer.h"

ClientAppRenderer::ClientAppRenderer() = default;
