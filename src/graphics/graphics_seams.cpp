#include "graphics/graphics_seams.h"

#include "graphics/graphics_device.h"

GraphicsSeams& Graphics_Seams()
{
    static GraphicsSeams seams;
    return seams;
}

void Graphics_FlushBatch()
{
    if (Graphics_Seams().flushBatch) Graphics_Seams().flushBatch();
}

bool Graphics_DeviceExists()
{
    if (Graphics_Seams().deviceExists) return Graphics_Seams().deviceExists();
    return GR_Device() != nullptr;
}
