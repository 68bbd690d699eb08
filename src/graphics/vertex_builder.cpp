#include "graphics/vertex_builder.h"

#include <algorithm>
#include <cstring>

#include "graphics/builtin_shaders.h"
#include "graphics/draw_bindings.h"
#include "graphics/matrices.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_manager.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/state_manager.h"
#include "graphics/vertex/vertex_format.h"
#include "platform/gfx/gfx_pipeline.h"
#include "runtime/console.h"

namespace {

struct RingNode {
    GfxBufferId buffer = 0;
    uint32_t format = 0;  // what it was first made for; any batch may use it
    int32_t stride = 0;
    int32_t used = 0;
    int32_t size = 0;
    int64_t lastFrame = 0;
};

struct Batch {
    int32_t type = -1;
    D3DTexture* texture = nullptr;
    uint32_t format = 0;
    int32_t stride = 0;
    int32_t count = 0;
    bool restart = false;
    std::vector<uint8_t> store;  // only grows
    int32_t capacity = 0;        // store size / the stride in use when it last grew
};

Batch s_batch;
std::vector<RingNode> s_ring;  // in list order; new nodes at the tail
int32_t s_cursor = -1;
int32_t s_batchCount = 0;
int64_t s_frame = 1;
bool s_ready = false;  // built-in shaders exist on a context

IVertexRecorder* s_recorder = nullptr;
// The request whose vertices the caller is writing now.
bool s_pendingRequest = false;
VertexRequest s_request;
int32_t s_requestStart = 0;

bool IsStripOrFan(int32_t type)
{
    return type == PR_LINESTRIP || type == PR_TRIANGLESTRIP || type == PR_TRIANGLEFAN;
}

int32_t StrideOf(uint32_t format)
{
    if ((format & VERTEX_FORMAT_USER_BIT) == 0) return static_cast<int32_t>(format);
    if (const VertexFormat* user = VertexFormat_Find(format)) return static_cast<int32_t>(user->stride);
    g_pDebugConsole->Output("Invalid vertex format: 0x%x\n", format);
    return 1;
}

void CompletePendingRequest()
{
    if (!s_pendingRequest) return;
    s_pendingRequest = false;
    if (s_recorder == nullptr) return;
    const auto stride = static_cast<size_t>(std::max(s_batch.stride, 0));
    const uint8_t* begin = s_batch.store.data() + static_cast<size_t>(s_requestStart) * stride;
    s_request.vertices.assign(begin, begin + static_cast<size_t>(s_request.count) * stride);
    s_recorder->OnRequest(s_request);
}

size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Writes the batch's vertices as drawn: a fan becomes a list of triangles
// that share its first vertex.
void CopyVertices(uint8_t* out, int32_t drawCount)
{
    const auto stride = static_cast<size_t>(s_batch.stride);
    const uint8_t* in = s_batch.store.data();
    if (s_batch.type != PR_TRIANGLEFAN) {
        std::memcpy(out, in, static_cast<size_t>(drawCount) * stride);
        return;
    }
    for (int32_t i = 1; i + 1 < s_batch.count; ++i) {
        std::memcpy(out, in, stride);
        std::memcpy(out + stride, in + static_cast<size_t>(i) * stride, 2 * stride);
        out += 3 * stride;
    }
}

// The ring node the batch goes into and its write position; -1 when no
// buffer can be had.
int32_t ChooseNode(int32_t bytes, int32_t* position)
{
    const int32_t stride = s_batch.stride;
    if (s_cursor >= 0) {
        RingNode& node = s_ring[static_cast<size_t>(s_cursor)];
        const int32_t at = (node.used + stride - 1) / stride * stride;
        if (static_cast<int64_t>(at) + bytes <= node.size) {
            *position = at;
            return s_cursor;
        }
    }
    const auto n = static_cast<int32_t>(s_ring.size());
    for (int32_t step = 1; step <= n; ++step) {
        const int32_t index = (s_cursor + step) % n;
        RingNode& node = s_ring[static_cast<size_t>(index)];
        if (node.size >= bytes && node.lastFrame < s_frame) {
            node.used = 0;
            s_cursor = index;
            *position = 0;
            return index;
        }
    }
    RingNode node;
    node.size = std::max(VERTEX_BUILDER_MAX_BYTES, bytes) / stride * stride;
    node.buffer = GfxVertexBuffer_Create(static_cast<size_t>(node.size));
    if (node.buffer == 0) {
        g_pDebugConsole->Output("GR_D3D_Device->CreateBuffer failed\n");
        return -1;
    }
    node.format = s_batch.format;
    node.stride = stride;
    s_ring.push_back(node);
    s_cursor = static_cast<int32_t>(s_ring.size()) - 1;
    *position = 0;
    return s_cursor;
}

// The vertex array the built-in programs read a user format through: its
// first position, normal, colour and texture coordinate go to the built-in
// attributes; other elements are not read. None when nothing maps.
GfxLayoutId BuiltinLayoutOf(const VertexFormat& format)
{
    if (format.builtinLayout != 0 || format.builtinLayoutFailed) return format.builtinLayout;
    std::vector<GfxVertexElement> elements;
    bool taken[4] = {};
    for (const VertexFormatElement& e : format.elements) {
        int32_t location = -1;
        switch (e.usage) {
        case VERTEX_USAGE_POSITION: location = GFX_ATTRIB_POSITION; break;
        case VERTEX_USAGE_NORMAL: location = GFX_ATTRIB_NORMAL; break;
        case VERTEX_USAGE_COLOUR: location = GFX_ATTRIB_COLOUR; break;
        case VERTEX_USAGE_TEXCOORD: location = GFX_ATTRIB_TEXCOORD; break;
        default: break;
        }
        if (location < 0 || taken[location]) continue;
        taken[location] = true;
        // The built-in programs read floats only: bytes come normalised.
        const bool bytes = e.type == VERTEX_TYPE_COLOUR || e.type == VERTEX_TYPE_UBYTE4;
        elements.push_back({location, bytes ? 4 : static_cast<int32_t>(VertexFormat_ElementComponents(e.type)),
                            bytes ? GFX_ELEMENT_UNORM8 : GFX_ELEMENT_FLOAT, static_cast<int32_t>(e.offset)});
    }
    format.builtinLayout = GfxLayout_Create(elements.data(), static_cast<int32_t>(elements.size()));
    format.builtinLayoutFailed = format.builtinLayout == 0;
    return format.builtinLayout;
}

void Submit(int32_t drawType, int32_t drawCount)
{
    const int32_t bytes = drawCount * s_batch.stride;
    if (s_recorder) {
        VertexSubmission submission{drawType, s_batch.texture, s_batch.format, drawCount, {}};
        submission.vertices.resize(static_cast<size_t>(bytes));
        CopyVertices(submission.vertices.data(), drawCount);
        s_recorder->OnSubmit(submission);
    }
    ++s_batchCount;
    // A user shader without a base-texture sampler leaves the stages alone.
    if (const int32_t stage = Shader_BaseTextureStage(); stage >= 0) Draw_SetTexture(stage, s_batch.texture);
    if (!s_ready) return;
    int32_t position = 0;
    const int32_t index = ChooseNode(bytes, &position);
    if (index < 0) return;
    RingNode& node = s_ring[static_cast<size_t>(index)];
    void* room = GfxVertexBuffer_Map(node.buffer, static_cast<size_t>(position), static_cast<size_t>(bytes),
                                     position == 0);
    node.lastFrame = s_frame;
    if (room == nullptr) return;
    CopyVertices(static_cast<uint8_t*>(room), drawCount);
    GfxVertexBuffer_Unmap(node.buffer);
    GR_D3D_DrawVertices(drawType, drawCount, static_cast<size_t>(position), s_batch.format, node.buffer);
    node.used = position + bytes;
}

}  // namespace

void* VertexBuilder_AllocVerts(int32_t type, D3DTexture* texture, uint32_t format, int32_t count)
{
    CompletePendingRequest();
    count = std::clamp(count, 0, VERTEX_BUILDER_MAX_VERTS);
    int32_t carry = 0;
    if (texture == s_batch.texture && type == s_batch.type && format == s_batch.format &&
        !RenderStateManager::AnyDirty() && !s_batch.restart && s_batch.count + count <= s_batch.capacity) {
        carry = s_batch.count;
    } else {
        // A batch submitted because it was full makes the store hold the
        // whole run next time.
        const int32_t oldCount = s_batch.count;
        const bool full = oldCount + count > s_batch.capacity;
        VertexBuilder_Flush();
        s_batch.type = type;
        s_batch.texture = texture;
        s_batch.format = format;
        s_batch.stride = StrideOf(format);
        s_batch.restart = IsStripOrFan(type);
        carry = full ? oldCount : 0;
        if (carry + count > VERTEX_BUILDER_MAX_VERTS) carry = 0;
    }
    const int32_t stride = std::max(s_batch.stride, 0);
    const size_t needed = static_cast<size_t>(carry + count) * static_cast<size_t>(stride);
    if (needed > s_batch.store.size()) {
        s_batch.store.resize(NextPowerOfTwo(needed));
        s_batch.capacity = static_cast<int32_t>(s_batch.store.size() / static_cast<size_t>(stride));
    }
    uint8_t* room = s_batch.store.data() + static_cast<size_t>(s_batch.count) * static_cast<size_t>(stride);
    if (s_recorder) {
        s_pendingRequest = true;
        s_request = VertexRequest{type, texture, format, count, {}};
        s_requestStart = s_batch.count;
    }
    s_batch.count += count;
    return room;
}

void VertexBuilder_ReturnVerts(int32_t n)
{
    n = std::clamp(n, 0, s_batch.count);
    if (s_pendingRequest) s_request.count = std::max(0, s_request.count - n);
    CompletePendingRequest();
    s_batch.count -= n;
}

void VertexBuilder_Flush()
{
    CompletePendingRequest();
    if (s_batch.type != -1) {
        int32_t drawType = s_batch.type;
        int32_t drawCount = s_batch.count;
        if (drawType == PR_TRIANGLEFAN) {
            drawType = PR_TRIANGLELIST;
            drawCount = s_batch.count >= 3 ? (s_batch.count - 2) * 3 : 0;
        }
        if (drawCount > 0 && s_batch.stride > 0) Submit(drawType, drawCount);
        s_batch.count = 0;
        s_batch.type = -1;
        s_batch.restart = true;
    }
    // States changed meanwhile reach the device only now, after the
    // vertices batched under the old ones have been drawn.
    RenderStateManager::ApplyDirtyStates();
}

void VertexBuilder_EndFrame()
{
    CompletePendingRequest();
    ++s_frame;
    s_batch.type = -1;
    s_batch.count = 0;
}

int32_t VertexBuilder_GetMaxVerts() { return VERTEX_BUILDER_MAX_VERTS; }
int32_t VertexBuilder_GetMaxBytes() { return VERTEX_BUILDER_MAX_BYTES; }

bool VertexBuilder_FormatHasPositionColour(uint32_t usageMask) { return (usageMask & 6) == 6; }
bool VertexBuilder_TypeDrawableFromBuffer(int32_t type) { return type != PR_TRIANGLEFAN; }
bool VertexBuilder_GPUBufferValid() { return true; }

bool VertexBuilder_CreateBuiltinShaders()
{
    VertexBuilder_FreeAll();
    s_ready = BuiltinShaders_Create();
    return s_ready;
}

void VertexBuilder_FreeAll()
{
    for (RingNode& node : s_ring) GfxBuffer_Destroy(node.buffer);
    s_ring.clear();
    VertexFormat_ReleaseDeviceObjects();
    s_cursor = -1;
    BuiltinShaders_Free();
    s_ready = false;
}

int32_t VertexBuilder_DisplayInit() { return 0; }
void VertexBuilder_DeviceReleased() {}

int32_t VertexBuilder_BatchCount() { return s_batchCount; }
void VertexBuilder_ResetBatchCount() { s_batchCount = 0; }
void VertexBuilder_CountBatch() { ++s_batchCount; }
int64_t VertexBuilder_FrameCounter() { return s_frame; }
int32_t VertexBuilder_RingSize() { return static_cast<int32_t>(s_ring.size()); }

void GR_D3D_DrawVertices(int32_t type, int32_t count, size_t byteOffset, uint32_t format, uint32_t buffer)
{
    const int32_t stride = StrideOf(format);
    BuiltinProgram program = BUILTIN_POS_COLOUR;
    BuiltinLayout layout = LAYOUT_POS_NORM_COLOUR_TEX;
    const BuiltinProgram normalProgram =
        RenderState_LightingEnabled() ? BUILTIN_POS_NORM_COLOUR_TEX_LIT : BUILTIN_POS_NORM_COLOUR_TEX;
    bool builtIn = true;
    GfxLayoutId layoutId = 0;
    GPUShader* shader = Shader_GetApplied();
    if (shader != nullptr) {
        builtIn = false;
        layoutId = GPUShader_GetInputLayout(shader, format);
    } else if (format & VERTEX_FORMAT_USER_BIT) {
        // A user format takes its shaders by usage (any other mix the
        // position-colour pair) and its own vertex array.
        if (const VertexFormat* user = VertexFormat_Find(format)) {
            if (user->usageMask == 22) program = BUILTIN_POS_COLOUR_TEX;
            else if (user->usageMask == 30) program = normalProgram;
            layoutId = BuiltinLayoutOf(*user);
        }
    } else if (format == VERTEX_FORMAT_POS_COLOUR) {
        layout = LAYOUT_POS_COLOUR;
    } else if (format == VERTEX_FORMAT_TEX_COLOUR_POS) {
        layout = LAYOUT_TEX_COLOUR_POS;
        program = BUILTIN_POS_COLOUR_TEX;
    } else if (format == VERTEX_FORMAT_POS_NORM_COLOUR_TEX) {
        program = normalProgram;
    }
    if (builtIn && (format & VERTEX_FORMAT_USER_BIT) == 0) layoutId = BuiltinShaders_Layout(layout);
    if (layoutId == 0) {
        g_pDebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    RenderTargetBinding target;
    if (Draw_CurrentTargets(&target)) GfxPipeline_BindTarget(target.framebuffer);
    StateManager_Apply(builtIn);
    GfxDrawCall call;
    call.primitive = type >= PR_POINTLIST && type <= PR_TRIANGLESTRIP ? static_cast<GfxPrimitive>(type) : GFX_POINTS;
    if (shader != nullptr) GPUShader_BindConstantBuffers(shader);
    call.program = shader != nullptr ? shader->program : BuiltinShaders_Program(program);
    call.layout = layoutId;
    call.buffer = buffer;
    call.stride = stride;
    call.byteOffset = byteOffset;
    call.vertexCount = count;
    GfxPipeline_Draw(call);
}

namespace {

// Clears by drawing, so that only the viewport is touched: a strip over the
// whole clip space at the clear depth, each state the clear needs set
// straight on the device block and put back afterwards.
void ClearByDrawing(uint32_t colour, float depth, int32_t stencil, uint32_t flags, int32_t colourTargets)
{
    VertexBuilder_Flush();
    float world[16], view[16], projection[16], identity[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    GR_Matrix_SetAll(identity, identity, identity);
    RenderState_Save();
    RenderState_SetRenderState(RS_CULLMODE, 0);
    RenderState_SetRenderState(RS_ALPHATESTENABLE, 0);
    RenderState_SetRenderState(RS_BLENDENABLE, 0);
    RenderState_SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
    if (flags & 2) {
        RenderState_SetRenderState(RS_ZTESTENABLE, 1);
        RenderState_SetRenderState(RS_ZFUNC, 8);
        RenderState_SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
        RenderState_SetRenderState(RS_ZTESTENABLE, 0);
    }
    if (flags & 4) {
        RenderState_SetRenderState(RS_STENCILENABLE, 1);
        RenderState_SetRenderState(RS_STENCILFUNC, 8);
        RenderState_SetRenderState(RS_STENCILREADMASK, 0xFFFFFFFFu);
        RenderState_SetRenderState(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
        RenderState_SetRenderState(RS_STENCILPASS, 3);
        RenderState_SetRenderState(RS_STENCILREF, static_cast<uint32_t>(stencil));
    } else {
        RenderState_SetRenderState(RS_STENCILENABLE, 0);
    }
    // The clear draws with the built-in shaders; the user shader comes back
    // after it.
    ShaderAsset* userShader = Shader_GetAppliedAsset();
    if (userShader != nullptr) {
        Shader_SetCurrent(nullptr);
        GR_Shader_Reset();
    }
    // Several colour targets are reached one at a time through output 0.
    for (int32_t target = 0; target < colourTargets; ++target) {
        if (colourTargets > 1) GfxPipeline_SelectDrawBuffer(target, colourTargets);
        auto* v = static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = {-1.0f, -1.0f, depth, colour};
        v[1] = {-1.0f, 1.0f, depth, colour};
        v[2] = {1.0f, -1.0f, depth, colour};
        v[3] = {1.0f, 1.0f, depth, colour};
        VertexBuilder_Flush();
    }
    if (colourTargets > 1) GfxPipeline_SelectDrawBuffer(-1, colourTargets);
    GR_Matrix_SetAll(world, view, projection);
    RenderState_Restore();
    if (userShader != nullptr) {
        Shader_SetCurrent(userShader);
        GR_Shader_Reset();
    }
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, int32_t stencil, uint32_t flags)
{
    if (!s_ready || (flags & 7) == 0) return;
    RenderTargetBinding target;
    if (!Draw_CurrentTargets(&target)) return;
    GfxPipeline_BindTarget(target.framebuffer);
    int32_t viewport[4];
    Draw_Viewport(viewport);
    if (viewport[0] == 0 && viewport[1] == 0 && viewport[2] == target.width && viewport[3] == target.height) {
        RenderState_Save();
        const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f,
                               static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                               static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                               static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
        GfxPipeline_Clear((flags & 1) != 0, rgba, (flags & 2) != 0 && target.hasDepth, depth,
                          (flags & 4) != 0 && target.hasDepth, stencil);
        RenderState_Restore();
        return;
    }
    ClearByDrawing(colour, depth, stencil, flags, std::max(target.colourCount, 1));
}

void VertexBuilder_SetRecorder(IVertexRecorder* recorder)
{
    CompletePendingRequest();
    s_recorder = recorder;
}

void VertexBuilder_ResetState()
{
    s_pendingRequest = false;
    s_recorder = nullptr;
    s_batch.type = -1;
    s_batch.texture = nullptr;
    s_batch.format = 0;
    s_batch.stride = 0;
    s_batch.count = 0;
    s_batch.restart = false;
    s_batch.store.clear();
    s_batch.store.shrink_to_fit();
    s_batch.capacity = 0;
    s_batchCount = 0;
}
