// Script vertex formats: an ordered list of typed elements, each with a
// usage, declared between vertex_format_begin and vertex_format_end. A
// finished format is filed under an id with bit 24 set (a counter OR
// 0x1000000), so wherever the batch expects a vertex layout a format id and
// a built-in stride cannot be confused. Ids are never reused within a run.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Element types.
enum VertexElementType : uint32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,  // four bytes R, G, B, A
    VERTEX_TYPE_UBYTE4 = 6,
};

// Element usages (1 << usage is a format's usage-mask bit).
enum VertexUsage : uint32_t {
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5,
    VERTEX_USAGE_BLENDINDICES = 6,
    VERTEX_USAGE_LAST = 14,
};

constexpr uint32_t VERTEX_FORMAT_ID_BIT = 0x1000000;
constexpr int32_t VERTEX_FORMAT_MAX_ELEMENTS = 32;

struct VertexFormatElement {
    uint32_t offset;  // bytes from the vertex start
    uint32_t type;
    uint32_t usage;
    uint32_t bit;  // 1 << its index in the format
};

// One entry of the input layout a shader is bound with: the usage stands for
// the semantic name, the semantic index counts earlier elements of the same
// usage.
struct VertexInputElement {
    uint32_t usage;
    uint32_t semanticIndex;
    uint32_t deviceFormat;  // the device's element format number
    uint32_t slot;
    uint32_t offset;
    uint32_t perInstance;
    uint32_t stepRate;
};

struct VertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    std::vector<VertexFormatElement> elements;
    std::vector<VertexInputElement> inputElements;
    uint32_t elementMask = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;
    // The vertex array the built-in programs draw this format with; made on
    // the first such draw, dropped with the device.
    mutable uint32_t builtinLayout = 0;
    mutable bool builtinLayoutFailed = false;
};

// Size in bytes, components, and component size of an element type; 0 for
// an unknown type.
uint32_t VertexFormat_ElementSize(uint32_t type);
uint32_t VertexFormat_ElementComponents(uint32_t type);
uint32_t VertexFormat_ComponentSize(uint32_t type);
// The semantic name of a usage ("INVALID" for none).
const char* VertexFormat_UsageName(uint32_t usage);

// The format filed under the id, or none (the last answer is cached).
const VertexFormat* VertexFormat_Find(uint32_t id);
// Appends an element after the earlier ones.
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);
void VertexFormat_BuildInputElements(VertexFormat* format);
bool VertexFormat_Equal(const VertexFormat& a, const VertexFormat& b);

// Construction. Begin fails while a format is under construction.
enum VertexFormatAddResult { VERTEX_ADD_OK, VERTEX_ADD_NOT_STARTED, VERTEX_ADD_TOO_MANY };
bool VertexFormat_Begin();
bool VertexFormat_Building();
VertexFormatAddResult VertexFormat_Add(uint32_t type, uint32_t usage);
// Files the format under construction; its id, or -1 when none was begun.
int32_t VertexFormat_End();
// Flushes the batch, then forgets the format; an unknown id does nothing.
void VertexFormat_Delete(uint32_t id);
// The next id to hand out (counter OR 0x1000000): every id below it was
// handed out once, so references below it may be valid.
int32_t VertexFormat_SlotCount();

// Drops every format's device objects (the device goes).
void VertexFormat_ReleaseDeviceObjects();
// Flushes the batch and frees every format and the one under construction
// (shutdown). The id counter goes on.
void VertexFormat_FreeAll();
// Back to the start of a run: no formats, the id counter at 0.
void VertexFormat_ResetAll();
