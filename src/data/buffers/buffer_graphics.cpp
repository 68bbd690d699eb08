#include "data/buffers/buffer_graphics.h"

namespace {
BufferGraphicsInterface s_graphics{};
bool s_graphicsInstalled = false;
}  // namespace

void BufferGraphics_SetInterface(const BufferGraphicsInterface* graphics)
{
    if (graphics == nullptr) {
        s_graphics = BufferGraphicsInterface{};
        s_graphicsInstalled = false;
        return;
    }
    s_graphics = *graphics;
    s_graphicsInstalled = true;
}

const BufferGraphicsInterface* BufferGraphics_Get() { return s_graphicsInstalled ? &s_graphics : nullptr; }
