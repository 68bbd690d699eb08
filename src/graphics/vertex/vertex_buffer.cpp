#include "graphics/vertex/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_graphics.h"
#include "data/types/type_functions.h"
#include "graphics/draw_bindings.h"
#include "graphics/graphics_seams.h"
#include "graphics/surfaces/surface_pixels.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex_builder.h"
#include "platform/gfx/gfx_pipeline.h"
#include "runtime/console.h"
#include "runtime/rvalue.h"

namespace {

std::vector<VertexBuffer*>& Table()
{
    static std::vector<VertexBuffer*> table;
    return table;
}

void ReleaseGPU(VertexBuffer* vb)
{
    if (vb->gpu == nullptr) return;
    if (vb->gpu->buffer != 0) GfxBuffer_Destroy(vb->gpu->buffer);
    delete vb->gpu;
    vb->gpu = nullptr;
}

// After a fill from another buffer: the data is finished in the format.
void CloseFill(VertexBuffer* vb, const VertexFormat& format)
{
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->elementCounter = 0;
    vb->elementsPerVertex = static_cast<uint32_t>(format.elementCount);
}

int32_t GroupOf(int32_t type)
{
    switch (type) {
    case PR_POINTLIST: return 1;
    case PR_LINELIST: return 2;
    case PR_TRIANGLELIST: return 3;
    default: return 0;
    }
}

void CopyToBatch(int32_t type, D3DTexture* texture, uint32_t formatId, const uint8_t* from, int32_t count,
                 uint32_t stride)
{
    void* room = VertexBuilder_AllocVerts(type, texture, formatId, count);
    std::memcpy(room, from, static_cast<size_t>(count) * stride);
}

}  // namespace

int32_t VertexBuffer_Create(int64_t bytes)
{
    if (bytes < 0 || bytes > VERTEX_BUFFER_MAX_BYTES) return -1;
    auto* vb = new (std::nothrow) VertexBuffer();
    if (vb == nullptr) return -1;
    try {
        vb->data.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        delete vb;
        return -1;
    }
    std::vector<VertexBuffer*>& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) {
            table[i] = vb;
            return static_cast<int32_t>(i);
        }
    }
    const size_t index = table.size();
    table.resize(table.empty() ? 32 : table.size() * 2, nullptr);
    table[index] = vb;
    return static_cast<int32_t>(index);
}

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    const std::vector<VertexBuffer*>& table = Table();
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
    return table[static_cast<size_t>(index)];
}

bool VertexBuffer_Delete(int32_t index)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) return false;
    ReleaseGPU(vb);
    delete vb;
    Table()[static_cast<size_t>(index)] = nullptr;
    return true;
}

int32_t VertexBuffer_CountLive(int32_t* lastIndex, int32_t* capacity)
{
    const std::vector<VertexBuffer*>& table = Table();
    int32_t live = 0;
    int32_t last = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) continue;
        ++live;
        last = static_cast<int32_t>(i);
    }
    if (lastIndex) *lastIndex = last;
    if (capacity) *capacity = static_cast<int32_t>(table.size());
    return live;
}

int32_t VertexBuffer_SlotCount() { return static_cast<int32_t>(Table().size()); }

bool VertexBuffer_SetCapacity(VertexBuffer* vb, int64_t bytes)
{
    if (bytes < 0 || bytes > VERTEX_BUFFER_MAX_BYTES) return false;
    if (static_cast<int64_t>(vb->data.size()) == bytes) return true;
    try {
        vb->data.resize(static_cast<size_t>(bytes));
        vb->data.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VertexBuffer_Begin(VertexBuffer* vb, const VertexFormat& format)
{
    vb->fillPosition = 0;
    vb->writtenMask = 0;
    vb->elementCounter = 0;
    vb->vertexCount = 0;
    vb->writingFormat = format.id;
    vb->elementsPerVertex = static_cast<uint32_t>(format.elementCount);
}

void VertexBuffer_End(VertexBuffer* vb)
{
    vb->writtenMask = 0;
    vb->dataFormat = vb->writingFormat;
    vb->writingFormat = -1;
}

bool VertexBuffer_FillFromBuffer(VertexBuffer* vb, IBuffer* buffer, const VertexFormat& format, int32_t offset,
                                 int32_t count)
{
    if (format.stride == 0) return false;
    int64_t size = 0;
    int32_t vertices = 0;
    if (offset == 0 && count < 0) {
        size = buffer->UsedSize();
        vertices = static_cast<int32_t>(size / format.stride);
        if (!VertexBuffer_SetCapacity(vb, size)) return false;
        if (size > 0) std::memcpy(vb->data.data(), buffer->Data(), static_cast<size_t>(size));
    } else {
        if (count < 0) return false;
        size = static_cast<int64_t>(format.stride) * count;
        vertices = count;
        if (!VertexBuffer_SetCapacity(vb, size)) return false;
        if (size > 0 && buffer->Data() != nullptr)
            Memory_CopyWrapped(vb->data.data(), static_cast<int32_t>(size), buffer->Data(),
                               static_cast<int32_t>(buffer->Size()), offset, static_cast<int32_t>(size), 0, false,
                               buffer->Type() == buffer_wrap);
    }
    CloseFill(vb, format);
    vb->dataFormat = format.id;
    vb->fillPosition = static_cast<uint32_t>(size);
    vb->vertexCount = vertices;
    return true;
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb)
{
    ReleaseGPU(vb);
    vb->gpu = new VertexBufferGPU();
    VertexBuffer_CreateGPUBuffer(vb->gpu, static_cast<uint32_t>(vb->dataFormat), vb->vertexCount, 0);
    VertexBuffer_UpdateGPUBuffer(vb->gpu, vb->data.data(), vb->fillPosition);
    vb->frozen = true;
    vb->data.clear();
    vb->data.shrink_to_fit();
    return 0;
}

VertexSubmitResult VertexBuffer_SubmitRange(int32_t index, int32_t type, D3DTexture* texture, int32_t first,
                                            int32_t count)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) return VERTEX_SUBMIT_BAD_INDEX;
    int64_t n = count < 0 ? vb->vertexCount : count;
    if (static_cast<int64_t>(first) + n > vb->vertexCount) n = static_cast<int64_t>(vb->vertexCount) - first;
    if (n <= 0 || first < 0) return VERTEX_SUBMIT_OK;
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vb->dataFormat));
    if (vb->frozen) {
        // A fan cannot be drawn from the device buffer; the built-ins refuse it.
        if (!VertexBuilder_TypeDrawableFromBuffer(type)) return VERTEX_SUBMIT_OK;
        if (format == nullptr) return VERTEX_SUBMIT_BAD_FORMAT;
        VertexBuilder_Flush();
        VertexBuffer_Submit(type, static_cast<int32_t>(n), static_cast<int64_t>(first) * format->stride,
                            static_cast<uint32_t>(format->id), texture, vb->gpu);
        return VERTEX_SUBMIT_OK;
    }
    if (format == nullptr || format->stride == 0) return VERTEX_SUBMIT_BAD_FORMAT;
    if (Shader_GetApplied() == nullptr && !VertexBuilder_FormatHasPositionColour(format->usageMask))
        return VERTEX_SUBMIT_NEEDS_POSITION_COLOUR;
    const uint32_t stride = format->stride;
    // Only what the block holds is drawn.
    const int64_t held = static_cast<int64_t>(vb->data.size()) / stride - first;
    n = std::min(n, held);
    if (n <= 0) return VERTEX_SUBMIT_OK;
    const uint8_t* from = vb->data.data() + static_cast<size_t>(first) * stride;
    const auto formatId = static_cast<uint32_t>(format->id);
    if (n * stride < VertexBuilder_GetMaxBytes() && n < VertexBuilder_GetMaxVerts()) {
        CopyToBatch(type, texture, formatId, from, static_cast<int32_t>(n), stride);
        return VERTEX_SUBMIT_OK;
    }
    const int32_t group = GroupOf(type);
    if (group == 0) {
        g_pDebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return VERTEX_SUBMIT_TOO_LARGE;
    }
    int64_t chunk = std::min<int64_t>(VertexBuilder_GetMaxBytes() / stride, VertexBuilder_GetMaxVerts());
    chunk = chunk / group * group;
    // Trailing vertices that make no whole primitive would end a chunk
    // mid-primitive; they draw nothing anyway.
    n = n / group * group;
    if (chunk <= 0) return VERTEX_SUBMIT_TOO_LARGE;
    while (n > 0) {
        const int64_t part = std::min(chunk, n);
        CopyToBatch(type, texture, formatId, from, static_cast<int32_t>(part), stride);
        from += static_cast<size_t>(part) * stride;
        n -= part;
    }
    return VERTEX_SUBMIT_OK;
}

bool VertexBuffer_CreateGPUBuffer(VertexBufferGPU* gpu, uint32_t layout, int32_t vertexCount, int32_t flags)
{
    int32_t stride = static_cast<int32_t>(layout);
    if (layout & VERTEX_FORMAT_ID_BIT) {
        if (const VertexFormat* format = VertexFormat_Find(layout)) {
            stride = static_cast<int32_t>(format->stride);
        } else {
            g_pDebugConsole->Output("Invalid vertex format: 0x%x\n", layout);
            stride = 1;
        }
    }
    gpu->layout = layout;
    gpu->stride = stride;
    gpu->flags = flags;
    gpu->byteSize = static_cast<int64_t>(std::max(vertexCount, 0)) * std::max(stride, 0);
    // Without a device (headless start-up, tests on the CPU) there is nothing
    // to draw from, and a frozen buffer draws nothing.
    if (gpu->byteSize > 0 && Graphics_DeviceExists())
        gpu->buffer = GfxVertexBuffer_Create(static_cast<size_t>(gpu->byteSize));
    return true;
}

void VertexBuffer_UpdateGPUBuffer(VertexBufferGPU* gpu, const void* data, int64_t length)
{
    if (gpu == nullptr || gpu->buffer == 0 || data == nullptr) return;
    const int64_t bytes = std::min(length, gpu->byteSize);
    if (bytes <= 0) return;
    void* room = GfxVertexBuffer_Map(gpu->buffer, 0, static_cast<size_t>(bytes), true);
    if (room == nullptr) return;
    std::memcpy(room, data, static_cast<size_t>(bytes));
    GfxVertexBuffer_Unmap(gpu->buffer);
}

void VertexBuffer_Submit(int32_t type, int32_t vertexCount, int64_t byteOffset, uint32_t layout,
                         D3DTexture* texture, const VertexBufferGPU* gpu)
{
    if (gpu == nullptr || gpu->buffer == 0) return;
    VertexBuilder_Flush();
    Draw_SetTexture(0, texture);
    GR_D3D_DrawVertices(type, vertexCount, static_cast<size_t>(byteOffset), layout, gpu->buffer);
    VertexBuilder_CountBatch();
}

void VertexBuffer_ReleaseAllGPU()
{
    for (VertexBuffer* vb : Table())
        if (vb != nullptr) ReleaseGPU(vb);
}

void VertexBuffer_FreeAll()
{
    std::vector<VertexBuffer*>& table = Table();
    for (VertexBuffer*& vb : table) {
        if (vb == nullptr) continue;
        ReleaseGPU(vb);
        delete vb;
        vb = nullptr;
    }
    table.clear();
    table.shrink_to_fit();
}

namespace {

bool VertexBufferView(int32_t index, BufferVertexBufferView* out)
{
    const VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) return false;
    out->data = vb->data.empty() ? nullptr : vb->data.data();
    out->vertexCount = vb->frozen ? 0 : vb->vertexCount;
    out->formatId = vb->dataFormat;
    out->frozen = vb->frozen;
    if (!vb->frozen) {
        // Never more vertices than the block holds.
        const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vb->dataFormat));
        if (format != nullptr && format->stride > 0)
            out->vertexCount = std::min<int64_t>(vb->vertexCount, vb->data.size() / format->stride);
    }
    return true;
}

bool FormatSize(int32_t formatId, int32_t* vertexSize)
{
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(formatId));
    if (format == nullptr) return false;
    *vertexSize = static_cast<int32_t>(format->stride);
    return true;
}

int32_t TableSize(int32_t typeCode)
{
    if (typeCode == REFTYPE_VERTEX_BUFFER) return VertexBuffer_SlotCount();
    if (typeCode == REFTYPE_VERTEX_FORMAT) return VertexFormat_SlotCount();
    // Surfaces are filed by id, not slot: every id handed out parses, and
    // whether it still exists is the surface table's question.
    if (typeCode == REFTYPE_SURFACE) return Surface_SlotCount();
    return 0;
}

}  // namespace

void VertexBuffer_InstallSeams()
{
    Ref_SetTableSizeHook(&TableSize);
    BufferGraphicsInterface graphics{};
    graphics.vertexBufferGet = &VertexBufferView;
    graphics.vertexFormatSize = &FormatSize;
    BufferGraphics_SetInterface(&graphics);
    SurfacePixels_InstallBufferInterface();
}
