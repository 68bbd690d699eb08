#include "graphics/graphics_seams.h"

#include "graphics/graphics_device.h"
#include "runtime/rvalue.h"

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

bool Graphics_ResolveTextureValue(const RValue& value, D3DTexture** texture)
{
    *texture = nullptr;
    if (Graphics_Seams().resolveTextureValue) {
        bool known = false;
        D3DTexture* resolved = Graphics_Seams().resolveTextureValue(value, &known);
        if (known) *texture = resolved;
        return known;
    }
    const uint32_t kind = RValue_Kind(&value);
    if (kind == VALUE_UNDEFINED) return true;
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        return RValue_ToReal(&value) == -1.0;
    return false;
}
