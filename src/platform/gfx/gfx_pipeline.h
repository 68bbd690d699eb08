// The drawing pipeline of the graphics device: shader programs, constant
// buffers, vertex buffers and vertex layouts, the fixed-function state
// (blend, depth-stencil, rasterizer, samplers), viewport and scissor, the
// clear of the bound target and the draw call. Values arrive in the engine's
// device numbering (blend factors 1 zero .. 15 inverse blend factor,
// comparisons 1 never .. 8 always, stencil operations 1 keep .. 8
// decrement-wrap, blend operations 1 add .. 5 max) and are turned into GL
// here. Every call works on the context that is current on the calling
// thread; objects are named by plain handles, 0 meaning none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The texture layer names its textures and framebuffers by the same handles.
using GfxTextureId = uint32_t;
using GfxTargetId = uint32_t;
using GfxProgramId = uint32_t;
using GfxBufferId = uint32_t;
using GfxLayoutId = uint32_t;
using GfxSamplerId = uint32_t;

// --- Set-up ---

// Puts the current context into the pipeline's conventions: top-row-first
// targets with depth 0..1 (clip control when offered), scissor test on,
// seamless state. False (and the reason) when the context is unusable.
bool GfxPipeline_Init(std::string* error);
// Forgets the cached bindings (after a context change or a reset).
void GfxPipeline_ResetCache();

// --- Programs ---

// Vertex attribute locations the built-in programs and layouts share.
enum GfxAttribute : int32_t {
    GFX_ATTRIB_POSITION = 0,
    GFX_ATTRIB_NORMAL = 1,
    GFX_ATTRIB_COLOUR = 2,
    GFX_ATTRIB_TEXCOORD = 3,
};

// Compiles and links GLSL sources; 0 and the compiler's log on failure.
GfxProgramId GfxProgram_Create(const char* vertexSource, const char* fragmentSource, std::string* log);
void GfxProgram_Destroy(GfxProgramId program);
// Ties a uniform block of the program to a constant-buffer slot; nothing
// when the program has no block of that name.
void GfxProgram_BindBlock(GfxProgramId program, const char* blockName, int32_t slot);
// Ties a sampler uniform to a texture unit.
void GfxProgram_SetSamplerUnit(GfxProgramId program, const char* samplerName, int32_t unit);

// --- User programs ---

// One default-block uniform as scripts address it: its bytes lie in a CPU
// copy at a 16-byte-aligned offset, laid out in 16-byte registers (a short
// vector per register in arrays, a matrix column per register).
struct GfxUniformInfo {
    std::string name;  // "[0]" of an array dropped
    int32_t location = -1;
    int32_t classCode = 0;  // 0 scalar, 1 vector, 3 other matrix, 5 square matrix
    int32_t columns = 1, rows = 1;
    int32_t elements = 0;  // 0 when not an array
    int32_t offset = 0, size = 0;
    int32_t kind = 0;  // 0 float, 1 int or bool, 2 unsigned
};
struct GfxSamplerInfo {
    std::string name;
    int32_t unit = 0;  // units from 0 in the order GL lists them
};
struct GfxAttributeInfo {
    std::string name;
    int32_t location = -1;
};
struct GfxProgramInfo {
    std::vector<GfxUniformInfo> uniforms;
    std::vector<GfxSamplerInfo> samplers;
    std::vector<GfxAttributeInfo> attributes;
    int32_t uniformBytes = 0;  // size of the CPU copy
};
// Compiles and links a user program and describes it. On failure 0, the
// failing stage (0 vertex, 1 fragment; a link failure counts as vertex) and
// the compiler's or linker's log as it stands.
GfxProgramId GfxProgram_CreateUser(const char* vertexSource, const char* fragmentSource, GfxProgramInfo* info,
                                   int32_t* failingStage, std::string* log);
// Sends every uniform from the CPU copy (laid out as GfxUniformInfo says).
void GfxProgram_UploadUniforms(GfxProgramId program, const GfxProgramInfo& info, const uint8_t* cpu);

// --- Buffers ---

// A constant buffer of `bytes` (zeroed); 0 on failure.
GfxBufferId GfxConstantBuffer_Create(size_t bytes);
void GfxConstantBuffer_Update(GfxBufferId buffer, const void* data, size_t bytes);
void GfxConstantBuffer_Bind(int32_t slot, GfxBufferId buffer);

// A dynamic vertex buffer of `bytes`; 0 on failure.
GfxBufferId GfxVertexBuffer_Create(size_t bytes);
// Room for writing `bytes` at `offset`. With discard the whole buffer's old
// contents may go (the GPU keeps drawing from its own copy); without, the
// caller promises not to touch bytes a pending draw reads. Null on failure.
void* GfxVertexBuffer_Map(GfxBufferId buffer, size_t offset, size_t bytes, bool discard);
void GfxVertexBuffer_Unmap(GfxBufferId buffer);
void GfxBuffer_Destroy(GfxBufferId buffer);

// --- Vertex layouts ---

enum GfxElementType : int32_t {
    GFX_ELEMENT_FLOAT = 0,      // 32-bit floats
    GFX_ELEMENT_UNORM8 = 1,     // unsigned bytes read as 0..1
    GFX_ELEMENT_UINT8 = 2,      // unsigned bytes read as whole numbers
};
struct GfxVertexElement {
    int32_t location;  // attribute location (GfxAttribute for the built-ins)
    int32_t components;  // 1..4
    GfxElementType type;
    int32_t offset;  // bytes from the vertex start
};
// A layout of `count` elements; 0 on failure (bad element).
GfxLayoutId GfxLayout_Create(const GfxVertexElement* elements, int32_t count);
void GfxLayout_Destroy(GfxLayoutId layout);

// --- Fixed-function state (device numbering, see the top) ---

struct GfxBlendDesc {
    bool enable = false;
    int32_t source = 2, destination = 1, operation = 1;
    int32_t sourceAlpha = 2, destinationAlpha = 1, operationAlpha = 1;
    uint32_t writeMask = 0xF;  // bit 0 red .. bit 3 alpha
};
void GfxPipeline_SetBlend(const GfxBlendDesc& desc);

struct GfxStencilFace {
    int32_t failOp = 1, depthFailOp = 1, passOp = 1, function = 8;
};
struct GfxDepthStencilDesc {
    bool depthEnable = false;
    bool depthWrite = true;
    int32_t depthFunction = 2;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    GfxStencilFace face;  // front and back alike
    int32_t stencilReference = 0;
};
void GfxPipeline_SetDepthStencil(const GfxDepthStencilDesc& desc);

enum GfxCull : int32_t { GFX_CULL_NONE = 0, GFX_CULL_FRONT = 1, GFX_CULL_BACK = 2 };
struct GfxRasterizerDesc {
    bool wireframe = false;
    GfxCull cull = GFX_CULL_NONE;  // front faces are clockwise on screen
};
void GfxPipeline_SetRasterizer(const GfxRasterizerDesc& desc);

struct GfxSamplerDesc {
    bool magLinear = false, minLinear = false, mipLinear = false;
    bool anisotropic = false;
    bool clampU = false, clampV = false;  // otherwise repeat; W always clamps
    float mipBias = 0.0f;
    float maxAnisotropy = 1.0f;
    float minLod = 0.0f, maxLod = 1000.0f;
};
// A sampler object; border colour (0, 0, 0, 0). 0 on failure.
GfxSamplerId GfxSampler_Create(const GfxSamplerDesc& desc);
void GfxSampler_Destroy(GfxSamplerId sampler);
// Binds samplers to units first .. first + count - 1.
void GfxSampler_BindRange(int32_t first, int32_t count, const GfxSamplerId* samplers);

// --- Targets, viewport, scissor ---

// A handle meaning "whatever framebuffer is bound now".
constexpr GfxTargetId GFX_TARGET_KEEP = 0xFFFFFFFFu;
// Binds a framebuffer for drawing (nothing for KEEP).
void GfxPipeline_BindTarget(GfxTargetId target);
// The size of the bound draw framebuffer's first colour attachment (the
// viewport's size for the window's own); false when it cannot be told.
bool GfxPipeline_BoundTargetSize(int32_t* width, int32_t* height);
// Rows count from the top. Negative sizes become 0.
void GfxPipeline_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GfxPipeline_GetViewport(int32_t out[4]);
void GfxPipeline_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
// Sends fragment output 0 to colour attachment `index` alone (a draw that
// must reach each of several targets in turn), or, with index -1, output i
// to attachment i for `count` attachments.
void GfxPipeline_SelectDrawBuffer(int32_t index, int32_t count);

// Clears the bound target whole: scissor and write masks are opened for the
// clear and put back afterwards. colour is r, g, b, a in 0..1.
void GfxPipeline_Clear(bool clearColour, const float colour[4], bool clearDepth, float depth, bool clearStencil,
                       int32_t stencil);

// --- Drawing ---

enum GfxPrimitive : int32_t {
    GFX_POINTS = 1,
    GFX_LINES = 2,
    GFX_LINE_STRIP = 3,
    GFX_TRIANGLES = 4,
    GFX_TRIANGLE_STRIP = 5,
};
struct GfxDrawCall {
    GfxPrimitive primitive = GFX_POINTS;
    GfxProgramId program = 0;
    GfxLayoutId layout = 0;
    GfxBufferId buffer = 0;
    int32_t stride = 0;
    size_t byteOffset = 0;
    int32_t vertexCount = 0;
};
void GfxPipeline_Draw(const GfxDrawCall& call);

// --- Test support (small helpers for pixel tests; not for the engine) ---

// An RGBA8 framebuffer with a depth-stencil buffer; 0 on failure.
GfxTargetId GfxTest_CreateTarget(int32_t width, int32_t height);
void GfxTest_DestroyTarget(GfxTargetId target);
// Reads RGBA8 pixels of a framebuffer, top row first, 4 bytes a pixel.
bool GfxTest_ReadPixels(GfxTargetId target, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);
// An RGBA8 texture without mips from top-row-first pixels; 0 on failure.
GfxTextureId GfxTest_CreateTexture(int32_t width, int32_t height, const uint8_t* rgba);
void GfxTest_DestroyTexture(GfxTextureId texture);
void GfxTest_BindTexture(int32_t unit, GfxTextureId texture);
