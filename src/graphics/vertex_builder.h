// The draw batch: every immediate-mode draw asks it for room for N vertices
// of a primitive type, a texture and a vertex format, and writes them in
// place. Compatible requests grow one batch; anything else (type, texture,
// format, pending render states, strips and fans, a full store) submits it
// through a ring of dynamic vertex buffers with the built-in shader pair
// the format calls for. Also the draw call (GR_D3D_DrawVertices) and the
// clear of the current targets (GR_D3D_Clear). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct D3DTexture;

// Primitive types.
enum PrimitiveType : int32_t {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

// Built-in vertex formats: the value is the stride. Bit 24 marks a user format id.
constexpr uint32_t VERTEX_FORMAT_POS_COLOUR = 16;          // position xyz, colour
constexpr uint32_t VERTEX_FORMAT_TEX_COLOUR_POS = 24;      // uv, colour, position xyz
constexpr uint32_t VERTEX_FORMAT_POS_NORM_COLOUR_TEX = 36; // position, normal, colour, uv
constexpr uint32_t VERTEX_FORMAT_USER_BIT = 0x1000000;

// The vertex layouts of the built-in formats, colour red in the lowest byte.
struct VertexPosColour {
    float x, y, z;
    uint32_t colour;
};
struct VertexTexColourPos {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct VertexPosNormColourTex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(VertexPosColour) == 16 && sizeof(VertexTexColourPos) == 24 &&
              sizeof(VertexPosNormColourTex) == 36);

constexpr int32_t VERTEX_BUILDER_MAX_VERTS = 0x4000;
constexpr int32_t VERTEX_BUILDER_MAX_BYTES = 0x90000;

// Room for `count` vertices of the format's stride, valid until the next
// call into this module. The caller writes exactly `count` vertices and
// keeps count at or below VertexBuilder_GetMaxVerts.
void* VertexBuilder_AllocVerts(int32_t type, D3DTexture* texture, uint32_t format, int32_t count);
// Takes back the last n vertices (reserved but not written).
void VertexBuilder_ReturnVerts(int32_t n);
// Draws the batch, then hands the pending render states to the device.
void VertexBuilder_Flush();
// After the frame's last flush: a new frame for the ring, an empty batch.
void VertexBuilder_EndFrame();
int32_t VertexBuilder_GetMaxVerts();
int32_t VertexBuilder_GetMaxBytes();

// For vertex buffers drawn directly: a format needs position and colour
// ((usage mask & 6) == 6); fans go through the batch; a GPU buffer stays valid.
bool VertexBuilder_FormatHasPositionColour(uint32_t usageMask);
bool VertexBuilder_TypeDrawableFromBuffer(int32_t type);
bool VertexBuilder_GPUBufferValid();

// At device creation and after a reset: frees everything, then compiles the
// built-in shaders and layouts on the current context. False when any failed.
bool VertexBuilder_CreateBuiltinShaders();
// Drops the ring, the shaders and the layouts (device loss, reset, shutdown).
void VertexBuilder_FreeAll();
// Hooks of the display code that have nothing to do on this device.
int32_t VertexBuilder_DisplayInit();
void VertexBuilder_DeviceReleased();

// Counters: batches since the debug overlay last cleared them (each
// submission and each direct vertex-buffer draw), and the frame counter
// (starts at 1).
int32_t VertexBuilder_BatchCount();
void VertexBuilder_ResetBatchCount();
void VertexBuilder_CountBatch();
int64_t VertexBuilder_FrameCounter();
int32_t VertexBuilder_RingSize();

// Binds the format's layout and shaders, lets the state word build and
// bind the raised groups, and draws `count` vertices from `byteOffset`.
void GR_D3D_DrawVertices(int32_t type, int32_t count, size_t byteOffset, uint32_t format, uint32_t buffer);
// Clears the current targets: colour (red in the lowest byte) with flag 1,
// depth with 2, stencil with 4. The whole target when the viewport covers
// it, else only the viewport (by drawing).
void GR_D3D_Clear(uint32_t colour, float depth, int32_t stencil, uint32_t flags);

// --- User shaders ---

// The applied user shader; none means the built-in shaders draw (kept by
// the shader manager).
struct GPUShader;
GPUShader* Shader_GetApplied();

// --- Recording (geometry tests without a GPU) ---

// One VertexBuilder_AllocVerts request with the vertices its caller wrote.
struct VertexRequest {
    int32_t type;
    D3DTexture* texture;
    uint32_t format;
    int32_t count;
    std::vector<uint8_t> vertices;
};
// One submission as drawn (a fan as its triangle list).
struct VertexSubmission {
    int32_t type;
    D3DTexture* texture;
    uint32_t format;
    int32_t count;
    std::vector<uint8_t> vertices;
};
class IVertexRecorder {
public:
    virtual ~IVertexRecorder() = default;
    virtual void OnRequest(const VertexRequest& request) = 0;
    virtual void OnSubmit(const VertexSubmission& submission) = 0;
};
// Null stops recording. A request is reported at the next call into the
// module, once its caller has written the vertices.
void VertexBuilder_SetRecorder(IVertexRecorder* recorder);
// Everything but the ring back to the start: an empty batch and store,
// counters cleared, no recorder.
void VertexBuilder_ResetState();
