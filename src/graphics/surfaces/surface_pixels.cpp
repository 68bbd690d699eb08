#include "graphics/surfaces/surface_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/arrays/array_functions.h"
#include "data/buffers/buffer.h"
#include "data/buffers/buffer_graphics.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"

namespace {

constexpr uint32_t kDepthMax = 16777215u;

bool Ready(D3DTexture* texture)
{
    if (texture == nullptr || texture->sampleCount > 1) return false;
    Graphics_FlushBatch();
    PrepareD3DTexture(texture, true, D3DTextures_StageZeroMipMode());
    return D3DTexture_HasCurrentObjects(texture);
}

size_t TexelCount(const D3DTexture* texture)
{
    return static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height);
}

// GL keeps a depth-stencil texel as depth << 8 | stencil.
bool ReadDepthWords(D3DTexture* texture, std::vector<uint32_t>* words)
{
    words->resize(TexelCount(texture));
    return GfxTexture_Read(texture->objects->texture, kSurfaceDepthFormat, 0, 0, texture->width, texture->height,
                           words->data(), words->size() * 4);
}

}  // namespace

std::unique_ptr<float[]> Graphics_ReadTexture(D3DTexture* texture)
{
    if (!Ready(texture) || texture->format != kSurfaceDepthFormat) return nullptr;
    std::vector<uint32_t> words;
    if (!ReadDepthWords(texture, &words)) return nullptr;
    auto values = std::make_unique<float[]>(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        values[i] = static_cast<float>(words[i] >> 8) / static_cast<float>(kDepthMax);
    return values;
}

bool Graphics_WriteDepthTexture(const float* values, D3DTexture* texture)
{
    if (values == nullptr || !Ready(texture) || texture->format != kSurfaceDepthFormat) return false;
    std::vector<uint32_t> words;
    if (!ReadDepthWords(texture, &words)) return false;
    for (size_t i = 0; i < words.size(); ++i) {
        const float v = std::clamp(values[i], 0.0f, 1.0f);
        const auto depth = static_cast<uint32_t>(v * static_cast<float>(kDepthMax));
        words[i] = (std::min(depth, kDepthMax) << 8) | (words[i] & 0xFFu);
    }
    return GfxTexture_Upload(texture->objects->texture, kSurfaceDepthFormat, 0, 0, 0, texture->width,
                             texture->height, words.data(), words.size() * 4);
}

void Graphics_BufferToTexture(const uint8_t* data, D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                              int32_t height)
{
    Graphics_FlushBatch();
    if (data == nullptr || texture == nullptr || width <= 0 || height <= 0) return;
    const int64_t x0 = std::max(x, 0);
    const int64_t y0 = std::max(y, 0);
    const int64_t copiedW = static_cast<int64_t>(x) + width > texture->width ? texture->width - x0
                                                                              : width + std::min(x, 0);
    const int64_t copiedH = static_cast<int64_t>(y) + height > texture->height ? texture->height - y0
                                                                                : height + std::min(y, 0);
    if (copiedW <= 0 || copiedH <= 0) return;
    if (!Ready(texture)) return;
    const auto p = static_cast<size_t>(SurfaceFormat_GetPixelSize(texture->format));
    const size_t rowBytes = static_cast<size_t>(width) * p;
    if (copiedW == width && copiedH == height) {
        GfxTexture_Upload(texture->objects->texture, texture->format, 0, static_cast<int32_t>(x0),
                          static_cast<int32_t>(y0), width, height, data, rowBytes * static_cast<size_t>(height));
        return;
    }
    // Row by row, each from its place in the block.
    const int64_t left = x < 0 ? -static_cast<int64_t>(x) : 0;
    const int64_t top = y < 0 ? -static_cast<int64_t>(y) : 0;
    for (int64_t row = 0; row < copiedH; ++row) {
        const uint8_t* source = data + static_cast<size_t>(top + row) * rowBytes + static_cast<size_t>(left) * p;
        GfxTexture_Upload(texture->objects->texture, texture->format, 0, static_cast<int32_t>(x0),
                          static_cast<int32_t>(y0 + row), static_cast<int32_t>(copiedW), 1, source,
                          static_cast<size_t>(copiedW) * p);
    }
}

void Graphics_CopySurfacePart(int32_t destWidth, int32_t destHeight, int32_t x, int32_t y, D3DTexture* source,
                              int32_t sourceX, int32_t sourceY, int32_t width, int32_t height)
{
    if (source == nullptr || source->width <= 0 || source->height <= 0) return;
    Graphics_FlushBatch();
    float view[16];
    float projection[16];
    float world[16];
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    GR_Matrix_Get(MATRIX_WORLD, world);
    float identity[16];
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_SetView2DNoCull(0, 0, static_cast<float>(destWidth), static_cast<float>(destHeight), 0);

    const float invW = 1.0f / static_cast<float>(source->width);
    const float invH = 1.0f / static_cast<float>(source->height);
    const float u0 = static_cast<float>(sourceX) * invW;
    const float v0 = static_cast<float>(sourceY) * invH;
    const float u1 = static_cast<float>(sourceX + width) * invW;
    const float v1 = static_cast<float>(sourceY + height) * invH;
    const float l = static_cast<float>(x);
    const float t = static_cast<float>(y);
    const float r = static_cast<float>(x + width);
    const float b = static_cast<float>(y + height);
    auto* v = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, source, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
    const VertexTexColourPos corners[4] = {{u0, v0, 0xFFFFFFFFu, l, t, 0},
                                           {u1, v0, 0xFFFFFFFFu, r, t, 0},
                                           {u1, v1, 0xFFFFFFFFu, r, b, 0},
                                           {u0, v1, 0xFFFFFFFFu, l, b, 0}};
    v[0] = corners[0];
    v[1] = corners[1];
    v[2] = corners[2];
    v[3] = corners[2];
    v[4] = corners[3];
    v[5] = corners[0];
    Graphics_FlushBatch();

    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    GR_Matrix_Set(MATRIX_WORLD, world);
    const ViewportRect viewport = FrameSetup_State().viewport;
    GR_D3D_SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    GR_D3D_SetScissor(viewport.x, viewport.y, viewport.width, viewport.height);
}

std::unique_ptr<uint8_t[]> Graphics_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                               int32_t* format)
{
    Graphics_FlushBatch();
    D3DTexture* target = BackBufferTarget();
    if (format != nullptr) *format = target != nullptr ? target->format : 0;
    if (target == nullptr) return nullptr;
    return Graphics_ReadTextureRegion(target, x, y, width, height);
}

uint32_t GR_GetPixel(int32_t x, int32_t y)
{
    int32_t format = 0;
    std::unique_ptr<uint8_t[]> pixel = Graphics_ReadPixels(x, y, 1, 1, &format);
    if (pixel == nullptr || format != kSurfaceDefaultFormat) return 0;
    uint32_t value;
    std::memcpy(&value, pixel.get(), 4);
    return value;
}

int32_t Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format)
{
    RValue_SetReal(result, 0.0);
    if (pixel == nullptr) return 0;
    auto setArray = [result](float r, float g, float b, float a) {
        RValueArray* array = Array_NewValue(result, 4);
        const float channels[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) RValue_SetReal(Array_ElementAt(array, i), static_cast<double>(channels[i]));
    };
    auto half = [pixel](int i) {
        uint16_t bits;
        std::memcpy(&bits, pixel + i * 2, 2);
        return Half_ToFloat(bits);
    };
    auto single = [pixel](int i) {
        float value;
        std::memcpy(&value, pixel + i * 4, 4);
        return value;
    };
    switch (format) {
    case 6: {
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        RValue_SetReal(result, static_cast<double>(value));
        return 1;
    }
    case 11: {
        uint16_t value;
        std::memcpy(&value, pixel, 2);
        auto channel = [value](int shift) {
            const uint32_t n = (value >> shift) & 0xFu;
            return std::min<uint32_t>(static_cast<uint32_t>(static_cast<float>(n) / 15.0f * 255.0f), 255u);
        };
        const uint32_t colour = channel(8) | channel(4) << 8 | channel(0) << 16 | channel(12) << 24;
        RValue_SetReal(result, static_cast<double>(colour));
        return 1;
    }
    case 12: RValue_SetReal(result, pixel[0]); return 1;
    case 13: RValue_SetReal(result, static_cast<double>(pixel[0] | pixel[1] << 8)); return 1;
    case 9: setArray(half(0), 0, 0, 0); return 1;
    case 10: setArray(single(0), 0, 0, 0); return 1;
    case 14: setArray(half(0), half(1), half(2), half(3)); return 1;
    case 15: setArray(single(0), single(1), single(2), single(3)); return 1;
    default: return -1;
    }
}

void Pixel_DropAlpha(RValue* result)
{
    if (RValue_Kind(result) == VALUE_REAL) {
        RValue_SetReal(result, static_cast<double>(static_cast<uint32_t>(result->real) & 0xFFFFFFu));
        return;
    }
    if (RValue_Kind(result) != VALUE_ARRAY || result->arr == nullptr || result->arr->length < 3) return;
    // The pixel arrays hold reals only.
    double copy[3];
    for (int i = 0; i < 3; ++i) copy[i] = Array_ElementAt(result->arr, i)->real;
    RValueArray* array = Array_NewValue(result, 3);
    for (int i = 0; i < 3; ++i) RValue_SetReal(Array_ElementAt(array, i), copy[i]);
}

// ---------------------------------------------------------------------------
// The buffers' view of surfaces

namespace {

bool BufferSurfaceExists(int32_t surface) { return GR_Surface_Exists(surface); }

bool BufferSurfaceLayout(int32_t surface, bool depth, int32_t* rowBytes, int32_t* rows)
{
    D3DTexture* texture = depth ? GR_Surface_GetDepthD3D(surface) : GR_Surface_GetD3D(surface);
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0) return false;
    const int64_t pixelSize = depth ? 4 : SurfaceFormat_GetPixelSize(texture->format);
    const int64_t bytes = static_cast<int64_t>(texture->width) * pixelSize;
    if (bytes * texture->height > static_cast<int64_t>(kReadTextureMaxBytes)) return false;
    *rowBytes = static_cast<int32_t>(bytes);
    *rows = texture->height;
    return true;
}

uint8_t* BufferSurfaceRead(int32_t surface, bool depth)
{
    int32_t rowBytes = 0;
    int32_t rows = 0;
    if (!BufferSurfaceLayout(surface, depth, &rowBytes, &rows)) return nullptr;
    const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
    const void* source = nullptr;
    std::unique_ptr<uint8_t[]> colour;
    std::unique_ptr<float[]> depths;
    if (depth) {
        depths = Graphics_ReadTexture(GR_Surface_GetDepthD3D(surface));
        source = depths.get();
    } else {
        D3DTexture* texture = GR_Surface_GetD3D(surface);
        colour = Graphics_ReadTextureRegion(texture, 0, 0, texture->width, texture->height);
        source = colour.get();
    }
    if (source == nullptr) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
    if (block != nullptr) std::memcpy(block, source, size);
    return block;
}

bool BufferSurfaceWrite(int32_t surface, bool depth, const uint8_t* pixels)
{
    if (depth) {
        D3DTexture* texture = GR_Surface_GetDepthD3D(surface);
        if (texture == nullptr) return false;
        std::vector<float> values(TexelCount(texture));
        std::memcpy(values.data(), pixels, values.size() * sizeof(float));
        return Graphics_WriteDepthTexture(values.data(), texture);
    }
    D3DTexture* texture = GR_Surface_GetD3D(surface);
    if (texture == nullptr) return false;
    Graphics_BufferToTexture(pixels, texture, 0, 0, texture->width, texture->height);
    if (!D3DTexture_HasCurrentObjects(texture)) return false;
    // Written pixels must not be cleared away at the surface's first use.
    texture->flags &= ~TEX_NOT_CLEARED;
    return true;
}

}  // namespace

void SurfacePixels_InstallBufferInterface()
{
    const BufferGraphicsInterface* installed = BufferGraphics_Get();
    BufferGraphicsInterface graphics = installed != nullptr ? *installed : BufferGraphicsInterface{};
    graphics.surfaceExists = &BufferSurfaceExists;
    graphics.surfaceLayout = &BufferSurfaceLayout;
    graphics.readSurface = &BufferSurfaceRead;
    graphics.writeSurface = &BufferSurfaceWrite;
    BufferGraphics_SetInterface(&graphics);
}
