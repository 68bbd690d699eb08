#include "graphics/vertex/vertex_buffer_builtins.h"

#include <algorithm>
#include <cstring>

#include "data/buffers/buffer_table.h"
#include "graphics/graphics_seams.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex_builder.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

constexpr int32_t kDefaultBufferBytes = 32768;
constexpr int32_t kMinimumBufferBytes = 256;

int32_t ArgVertexBuffer(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_VERTEX_BUFFER, false); }

const VertexFormat* ArgFormat(RValue* args, int n)
{
    return VertexFormat_Find(static_cast<uint32_t>(Arg_GetRef(args, n, REFTYPE_VERTEX_FORMAT, false)));
}

IBuffer* ArgByteBuffer(RValue* args, int n) { return Buffer_GetFromIndex(Arg_GetRef(args, n, REFTYPE_BUFFER, false)); }

bool Usable(const VertexBuffer* vb) { return vb != nullptr && !vb->frozen; }

// Room for the next vertex: the block grows by half its size and a vertex.
bool EnsureVertexRoom(VertexBuffer* vb, uint32_t stride)
{
    const int64_t capacity = vb->Capacity();
    if (capacity >= static_cast<int64_t>(vb->fillPosition) + stride) return true;
    return VertexBuffer_SetCapacity(vb, capacity + stride + capacity / 2);
}

// --- The writers ---

// The bytes one writer call puts into its element.
struct Payload {
    uint8_t bytes[16];
    uint32_t size;
};

void PutFloats(Payload* p, RValue* args, int count)
{
    for (int i = 0; i < count; ++i) {
        const float f = KVGF(args, 1 + i);
        std::memcpy(p->bytes + 4 * i, &f, 4);
    }
    p->size = static_cast<uint32_t>(4 * count);
}
void PutWord(Payload* p, uint32_t word)
{
    std::memcpy(p->bytes, &word, 4);
    p->size = 4;
}

void Floats1(RValue* args, Payload* p) { PutFloats(p, args, 1); }
void Floats2(RValue* args, Payload* p) { PutFloats(p, args, 2); }
void Floats3(RValue* args, Payload* p) { PutFloats(p, args, 3); }
void Floats4(RValue* args, Payload* p) { PutFloats(p, args, 4); }
void Colour(RValue* args, Payload* p)
{
    const auto colour = static_cast<uint32_t>(KVGI64(args, 1)) & 0xFFFFFFu;
    const double alpha = KVGR(args, 2) * 255.0;
    uint32_t a = 0;
    if (alpha >= 255.0) a = 255;
    else if (alpha > 0.0) a = static_cast<uint32_t>(alpha);
    PutWord(p, colour | (a << 24));
}
void Argb(RValue* args, Payload* p) { PutWord(p, static_cast<uint32_t>(KVGI64(args, 1))); }
void Ubyte4(RValue* args, Payload* p)
{
    for (int i = 0; i < 4; ++i) p->bytes[i] = static_cast<uint8_t>(KVGU32(args, 1 + i) & 0xFF);
    p->size = 4;
}

using PayloadBuilder = void (*)(RValue* args, Payload* out);

struct WriterKind {
    const char* name;  // in the out-of-order warning
    int32_t argumentCount;
    uint32_t usage;    // 0: any usage
    uint32_t type;
    PayloadBuilder build;
};

constexpr WriterKind kPosition{"vertex_position", 3, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, Floats2};
constexpr WriterKind kPosition3d{"vertex_position_3d", 4, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, Floats3};
constexpr WriterKind kColour{"vertex_colour", 3, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, Colour};
constexpr WriterKind kArgb{"vertex_argb", 2, VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, Argb};
constexpr WriterKind kTexcoord{"vertex_texcoord", 3, VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, Floats2};
constexpr WriterKind kNormal{"vertex_normal", 4, VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, Floats3};
constexpr WriterKind kFloat1{"vertex_float1", 2, 0, VERTEX_TYPE_FLOAT1, Floats1};
constexpr WriterKind kFloat2{"vertex_float2", 3, 0, VERTEX_TYPE_FLOAT2, Floats2};
constexpr WriterKind kFloat3{"vertex_float3", 4, 0, VERTEX_TYPE_FLOAT3, Floats3};
constexpr WriterKind kFloat4{"vertex_float4", 5, 0, VERTEX_TYPE_FLOAT4, Floats4};
constexpr WriterKind kUbyte4{"vertex_ubyte4", 5, 0, VERTEX_TYPE_UBYTE4, Ubyte4};

// The checked form: the element is the first one of the writer's kind not
// yet written in this vertex, wherever it lies in the format.
template <const WriterKind& W>
void CheckedWriter(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != W.argumentCount) {
        Error_Raise("VERTEX BUILDER: Illegal argument count\n\n");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (!Usable(vb)) {
        Error_Raise("VERTEX BUILDER: Illegal vertex buffer specified.\n\n");
        return;
    }
    if (vb->writingFormat == -1) {
        Error_Raise("VERTEX BUILDER: Must use vertex_begin() before writing to buffer\n\n");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vb->writingFormat));
    if (format == nullptr || format->stride == 0) {
        Error_Raise("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    if (!EnsureVertexRoom(vb, format->stride)) {
        Error_Raise("VERTEX BUILDER: out of memory growing the vertex buffer\n\n");
        return;
    }
    const VertexFormatElement* chosen = nullptr;
    bool anyMatch = false;
    for (const VertexFormatElement& e : format->elements) {
        const bool match = e.type == W.type && (W.usage == 0 || e.usage == W.usage);
        if (!match) continue;
        anyMatch = true;
        if ((vb->writtenMask & e.bit) == 0) {
            chosen = &e;
            break;
        }
    }
    if (chosen == nullptr) {
        if (anyMatch) Error_Raise("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
        else Error_Raise("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    if (W.usage != 0) {
        for (uint32_t bit = 1; bit != 0 && bit < chosen->bit; bit <<= 1) {
            if ((format->elementMask & bit) && (vb->writtenMask & bit) == 0)
                g_pDebugConsole->Output("warning - %s - vertex buffer is being filled out of order, should be filled "
                                        "in same order as format declaration\n",
                                        W.name);
        }
    }
    Payload payload;
    W.build(args, &payload);
    const uint32_t size = std::min(payload.size, VertexFormat_ElementSize(chosen->type));
    std::memcpy(vb->data.data() + vb->fillPosition + chosen->offset, payload.bytes, size);
    vb->writtenMask |= chosen->bit;
    if (vb->writtenMask == format->elementMask) {
        vb->writtenMask = 0;
        ++vb->vertexCount;
        vb->fillPosition += format->stride;
    }
    RValue_SetReal(result, 0.0);
}

// The release form: the next element in declaration order, no checks, and
// nothing at all where the write would touch memory the buffer does not own.
template <const WriterKind& W>
void UncheckedWriter(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    VertexBuffer* vb = VertexBuffer_Get(Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true));
    if (!Usable(vb) || vb->writingFormat == -1) return;
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vb->writingFormat));
    if (format == nullptr || format->elementCount == 0) return;
    if (!EnsureVertexRoom(vb, format->stride)) return;
    if (vb->elementCounter >= static_cast<uint32_t>(format->elementCount)) vb->elementCounter = 0;
    const VertexFormatElement& element = format->elements[vb->elementCounter];
    const uint32_t elementSize = VertexFormat_ElementSize(element.type);
    Payload payload;
    W.build(args, &payload);
    std::memcpy(vb->data.data() + vb->fillPosition, payload.bytes, std::min(payload.size, elementSize));
    vb->fillPosition += elementSize;
    if (++vb->elementCounter >= static_cast<uint32_t>(format->elementCount)) {
        vb->elementCounter = 0;
        ++vb->vertexCount;
    }
}

// --- Creation and queries ---

void SetBufferRef(RValue* result, int32_t index) { RValue_SetRefValue(result, REFTYPE_VERTEX_BUFFER, index); }

BUILTIN(F_VertexCreateBuffer)
{
    SetBufferRef(result, -1);
    if (argc != 0) {
        Error_Raise("vertex_create_buffer: Illegal argument count");
        return;
    }
    SetBufferRef(result, VertexBuffer_Create(kDefaultBufferBytes));
}

BUILTIN(F_VertexCreateBufferExt)
{
    const uint32_t size = std::max<uint32_t>(KVGU32(args, 0), kMinimumBufferBytes);
    SetBufferRef(result, VertexBuffer_Create(size));
}

// Both from-buffer built-ins; offset 0 and count -1 take the whole buffer.
void CreateFromBuffer(const char* name, RValue* result, RValue* args, int32_t offset, int32_t count, bool ext)
{
    IBuffer* buffer = ArgByteBuffer(args, 0);
    if (buffer == nullptr) {
        Error_Raise("%s: specified buffer doesn't exists", name);
        return;
    }
    const VertexFormat* format = ArgFormat(args, 1);
    // A format without elements has no vertex size to count vertices by.
    if (format == nullptr || format->stride == 0) {
        Error_Raise("%s: specified vertex format doesn't exist", name);
        return;
    }
    if (offset != 0 && count < 0) {
        Error_Raise("%s: a negative vertex count takes the whole buffer, so the offset must be 0", name);
        return;
    }
    int64_t size = 0;
    if (!ext) size = std::max(buffer->UsedSize(), kMinimumBufferBytes);
    else if (count < 0) size = buffer->UsedSize();
    else size = static_cast<int64_t>(format->stride) * count;
    const int32_t index = size > VERTEX_BUFFER_MAX_BYTES ? -1 : VertexBuffer_Create(size);
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || !VertexBuffer_FillFromBuffer(vb, buffer, *format, offset, count)) {
        if (vb != nullptr) VertexBuffer_Delete(index);
        Error_Raise("%s: could not create vertex buffer", name);
        return;
    }
    SetBufferRef(result, index);
}

BUILTIN(F_VertexCreateBufferFromBuffer)
{
    SetBufferRef(result, -1);
    if (argc != 2) {
        Error_Raise("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    CreateFromBuffer("vertex_create_buffer_from_buffer", result, args, 0, -1, false);
}

BUILTIN(F_VertexCreateBufferFromBufferExt)
{
    SetBufferRef(result, -1);
    if (argc != 4) {
        Error_Raise("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    CreateFromBuffer("vertex_create_buffer_from_buffer_ext", result, args, KVGI32(args, 2), KVGI32(args, 3), true);
}

BUILTIN(F_VertexDeleteBuffer)
{
    if (argc != 1) {
        Error_Raise("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!VertexBuffer_Delete(ArgVertexBuffer(args, 0))) {
        Error_Raise("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    RValue_SetReal(result, -1.0);
}

BUILTIN(F_VertexBufferExists)
{
    RValue_SetBool(result, VertexBuffer_Get(Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true)) != nullptr);
}

BUILTIN(F_VertexBegin)
{
    VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (!Usable(vb)) {
        Error_Raise("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* format = ArgFormat(args, 1);
    if (format == nullptr) {
        Error_Raise("Illegal vertex format specified");
        return;
    }
    VertexBuffer_Begin(vb, *format);
}

BUILTIN(F_VertexEnd)
{
    VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (!Usable(vb)) {
        Error_Raise("Illegal vertex buffer specified.");
        return;
    }
    if (Function_ArgumentChecksEnabled() && vb->writtenMask != 0) {
        Error_Raise("Must finish writing vertex before end.");
        return;
    }
    VertexBuffer_End(vb);
}

BUILTIN(F_VertexGetNumber)
{
    RValue_SetReal(result, 0.0);
    if (argc != 1) {
        Error_Raise("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (vb == nullptr) {
        Error_Raise("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    RValue_SetReal(result, vb->vertexCount);
}

BUILTIN(F_VertexGetBufferSize)
{
    RValue_SetReal(result, -1.0);
    const VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (vb == nullptr) {
        Error_Raise("Vertex Buffer index is out of range");
        return;
    }
    RValue_SetReal(result, vb->Capacity());
}

// --- Drawing and freezing ---

// The checks the checked submit built-ins share; the texture or false
// after raising.
bool SubmitChecks(const char* name, const VertexBuffer* vb, int32_t type)
{
    if (vb == nullptr) {
        Error_Raise("%s: Illegal vertex buffer specified.", name);
        return false;
    }
    if (vb->dataFormat == -1) {
        Error_Raise("%s: Must finish with vertex_end() before submitting.", name);
        return false;
    }
    if (type < PR_POINTLIST || type > (vb->frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN)) {
        Error_Raise("%s: Primitive type error.", name);
        return false;
    }
    return true;
}

void Submit(int32_t index, int32_t type, RValue* textureValue, int32_t first, int32_t count, bool raise)
{
    D3DTexture* texture = nullptr;
    if (!Graphics_ResolveTextureValue(*textureValue, &texture)) {
        Error_Raise("vertex_submit: trying to use a texture that does not exist");
        return;
    }
    if (!raise && (type < PR_POINTLIST || type > PR_TRIANGLEFAN)) return;
    switch (VertexBuffer_SubmitRange(index, type, texture, first, count)) {
    case VERTEX_SUBMIT_BAD_INDEX:
        if (raise) Error_Raise("Vertex Submit being passed an invalid buffer index");
        return;
    case VERTEX_SUBMIT_BAD_FORMAT:
        if (raise) Error_Raise("vertex_submit: vertex format invalid");
        return;
    case VERTEX_SUBMIT_NEEDS_POSITION_COLOUR:
        if (raise)
            Error_Raise("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
                        "position and colour)");
        return;
    case VERTEX_SUBMIT_OK:
    case VERTEX_SUBMIT_TOO_LARGE: return;
    }
}

BUILTIN(F_VertexSubmit)
{
    if (argc != 3) {
        Error_Raise("vertex_submit: Illegal argument count");
        return;
    }
    const int32_t index = ArgVertexBuffer(args, 0);
    const int32_t type = KVGI32(args, 1);
    if (!SubmitChecks("vertex_submit", VertexBuffer_Get(index), type)) return;
    Submit(index, type, &args[2], 0, -1, true);
}

BUILTIN(F_VertexSubmitUnchecked)
{
    const VertexBuffer* vb = VertexBuffer_Get(Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true));
    if (vb == nullptr || vb->dataFormat == -1) return;
    Submit(Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true), KVGI32(args, 1), &args[2], 0, -1, false);
}

BUILTIN(F_VertexSubmitExt)
{
    if (argc != 5) {
        Error_Raise("vertex_submit_ext: Illegal argument count");
        return;
    }
    const int32_t index = ArgVertexBuffer(args, 0);
    const int32_t type = KVGI32(args, 1);
    if (!SubmitChecks("vertex_submit_ext", VertexBuffer_Get(index), type)) return;
    const int32_t offset = KVGI32(args, 3);
    if (offset < 0) {
        Error_Raise("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    Submit(index, type, &args[2], offset, KVGI32(args, 4), true);
}

BUILTIN(F_VertexSubmitExtUnchecked)
{
    const int32_t offset = KVGI32(args, 3);
    if (offset < 0) {
        Error_Raise("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true);
    const VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || vb->dataFormat == -1) return;
    Submit(index, KVGI32(args, 1), &args[2], offset, KVGI32(args, 4), false);
}

BUILTIN(F_VertexFreeze)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (!Usable(vb)) {
        Error_Raise("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (vb->writingFormat != -1) {
        Error_Raise("vertex_freeze: must end the vertex builder first");
        return;
    }
    RValue_SetReal(result, VertexBuffer_Freeze(vb));
}

BUILTIN(F_VertexFreezeUnchecked)
{
    RValue_SetReal(result, -1.0);
    VertexBuffer* vb = VertexBuffer_Get(Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, true));
    if (!Usable(vb) || vb->writingFormat != -1) return;
    RValue_SetReal(result, VertexBuffer_Freeze(vb));
}

// --- Updates ---

// Whether a byte position inside a vertex falls on a 4-byte component of an
// element.
bool OnComponent(const VertexFormat& format, int64_t position)
{
    for (const VertexFormatElement& e : format.elements) {
        const int64_t start = e.offset;
        if (position >= start && position < start + VertexFormat_ElementSize(e.type))
            return (position - start) % 4 == 0;
    }
    return false;
}

// The fill state after an update: finished data, no open fill.
void CloseAfterUpdate(VertexBuffer* vb, const VertexFormat& format, int64_t end)
{
    vb->fillPosition = std::max<uint32_t>(vb->fillPosition, static_cast<uint32_t>(end));
    vb->vertexCount = std::max<int32_t>(vb->vertexCount, static_cast<int32_t>(end / format.stride));
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->elementCounter = 0;
    vb->elementsPerVertex = static_cast<uint32_t>(format.elementCount);
}

BUILTIN(F_VertexUpdateBufferFromBuffer)
{
    const char* name = "vertex_update_buffer_from_buffer";
    if (argc < 3 || argc > 5) {
        Error_Raise("%s: Illegal argument count", name);
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (vb == nullptr) {
        Error_Raise("%s: Vertex Buffer index is out of range", name);
        return;
    }
    const int32_t destination = KVGI32(args, 1);
    if (destination < 0) {
        Error_Raise("%s: destination offset must be a positive number", name);
        return;
    }
    IBuffer* buffer = ArgByteBuffer(args, 2);
    if (buffer == nullptr) {
        Error_Raise("%s: specified buffer doesn't exists", name);
        return;
    }
    const int32_t source = argc > 3 ? KVGI32(args, 3) : 0;
    if (source < 0) {
        Error_Raise("%s: source offset must be a positive number", name);
        return;
    }
    const int32_t size = argc > 4 ? KVGI32(args, 4) : -1;
    if (vb->frozen) {
        Error_Raise("%s: cannot update a frozen vertex buffer", name);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(vb->dataFormat));
    if (format == nullptr || format->stride == 0) {
        Error_Raise("%s: unknown vertex buffer format", name);
        return;
    }
    const int64_t used = buffer->UsedSize();
    if (source > used) {
        Error_Raise("%s: source offset is past the end of the buffer's data", name);
        return;
    }
    const int64_t n = std::min<int64_t>(size >= 0 ? size : used, used - source);
    if (n <= 0) return;
    const int64_t stride = format->stride;
    if (!OnComponent(*format, destination % stride)) {
        Error_Raise("%s: destination offset must be aligned to a vertex element", name);
        return;
    }
    const int64_t end = static_cast<int64_t>(destination) + n;
    if (!OnComponent(*format, end % stride)) {
        Error_Raise("%s: destination size must be aligned to a vertex element", name);
        return;
    }
    if (end > static_cast<int64_t>(vb->Capacity()) && !VertexBuffer_SetCapacity(vb, end)) {
        Error_Raise("%s: could not grow the vertex buffer", name);
        return;
    }
    std::memcpy(vb->data.data() + destination, buffer->Data() + source, static_cast<size_t>(n));
    CloseAfterUpdate(vb, *format, end);
}

BUILTIN(F_VertexUpdateBufferFromVertex)
{
    const char* name = "vertex_update_buffer_from_vertex";
    if (argc < 3 || argc > 5) {
        Error_Raise("%s: Illegal argument count", name);
        return;
    }
    VertexBuffer* destination = VertexBuffer_Get(ArgVertexBuffer(args, 0));
    if (destination == nullptr) {
        Error_Raise("%s: destination vertex buffer index is out of range", name);
        return;
    }
    const int32_t destinationVertex = KVGI32(args, 1);
    if (destinationVertex < 0) {
        Error_Raise("%s: destination vertex cannot be a negative number", name);
        return;
    }
    VertexBuffer* source = VertexBuffer_Get(ArgVertexBuffer(args, 2));
    if (source == nullptr) {
        Error_Raise("%s: source vertex buffer index is out of range", name);
        return;
    }
    const int32_t sourceVertex = argc > 3 ? KVGI32(args, 3) : 0;
    if (sourceVertex < 0) {
        Error_Raise("%s: source vertex cannot be a negative number", name);
        return;
    }
    const int32_t count = argc > 4 ? KVGI32(args, 4) : -1;
    if (source == destination) {
        Error_Raise("%s: source and destination cannot be the same vertex buffer", name);
        return;
    }
    if (destination->frozen) {
        Error_Raise("%s: destination vertex buffer cannot be frozen", name);
        return;
    }
    if (source->frozen) {
        Error_Raise("%s: source vertex buffer cannot be frozen", name);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(source->dataFormat));
    if (format == nullptr || format->stride == 0) {
        Error_Raise("%s: unknown source vertex buffer format", name);
        return;
    }
    if (const VertexFormat* own = VertexFormat_Find(static_cast<uint32_t>(destination->dataFormat))) {
        if (!VertexFormat_Equal(*own, *format)) {
            Error_Raise("%s: source and destination vertex buffers must use the same vertex format", name);
            return;
        }
    } else {
        destination->dataFormat = source->dataFormat;
    }
    const int64_t stride = format->stride;
    const int64_t held = std::min<int64_t>(source->vertexCount, static_cast<int64_t>(source->data.size()) / stride);
    if (sourceVertex > held) {
        Error_Raise("%s: source vertex is past the end of the source buffer", name);
        return;
    }
    const int64_t n = std::min<int64_t>((count >= 0 ? count : source->vertexCount) * stride,
                                        (held - sourceVertex) * stride);
    if (n <= 0) return;
    const int64_t at = destinationVertex * stride;
    const int64_t end = at + n;
    if (end > static_cast<int64_t>(destination->Capacity()) && !VertexBuffer_SetCapacity(destination, end)) {
        Error_Raise("%s: could not grow the vertex buffer", name);
        return;
    }
    std::memcpy(destination->data.data() + at, source->data.data() + sourceVertex * stride, static_cast<size_t>(n));
    CloseAfterUpdate(destination, *format, end);
}

struct WriterRow {
    const char* name;
    BuiltinFunction checked;
    BuiltinFunction unchecked;
    int32_t argumentCount;
};

template <const WriterKind& W>
constexpr WriterRow Row(const char* name)
{
    return {name, &CheckedWriter<W>, &UncheckedWriter<W>, W.argumentCount};
}

}  // namespace

void Function_VertexBuffer_Init()
{
    const bool checked = Function_ArgumentChecksEnabled();
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, true);
    Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, true);
    Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, true);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, true);
    Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, true);
    Function_Add("vertex_buffer_exists", F_VertexBufferExists, 1, true);
    Function_Add("vertex_begin", F_VertexBegin, 2, true);
    Function_Add("vertex_end", F_VertexEnd, 1, true);
    const WriterRow writers[] = {
        Row<kPosition>("vertex_position"), Row<kPosition3d>("vertex_position_3d"), Row<kColour>("vertex_colour"),
        Row<kColour>("vertex_color"),      Row<kArgb>("vertex_argb"),              Row<kTexcoord>("vertex_texcoord"),
        Row<kNormal>("vertex_normal"),     Row<kFloat1>("vertex_float1"),          Row<kFloat2>("vertex_float2"),
        Row<kFloat3>("vertex_float3"),     Row<kFloat4>("vertex_float4"),          Row<kUbyte4>("vertex_ubyte4"),
    };
    for (const WriterRow& row : writers) {
        Function_Add(row.name, checked ? row.checked : row.unchecked, row.argumentCount, true);
        Function_SetCheckVariants(row.name, row.checked, row.unchecked);
    }
    Function_Add("vertex_submit", checked ? F_VertexSubmit : F_VertexSubmitUnchecked, 3, true);
    Function_SetCheckVariants("vertex_submit", F_VertexSubmit, F_VertexSubmitUnchecked);
    Function_Add("vertex_submit_ext", checked ? F_VertexSubmitExt : F_VertexSubmitExtUnchecked, 5, true);
    Function_SetCheckVariants("vertex_submit_ext", F_VertexSubmitExt, F_VertexSubmitExtUnchecked);
    Function_Add("vertex_freeze", checked ? F_VertexFreeze : F_VertexFreezeUnchecked, 1, true);
    Function_SetCheckVariants("vertex_freeze", F_VertexFreeze, F_VertexFreezeUnchecked);
    Function_Add("vertex_get_number", F_VertexGetNumber, 1, true);
    Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, true);
    Function_Add("vertex_update_buffer_from_buffer", F_VertexUpdateBufferFromBuffer, -1, true);
    Function_Add("vertex_update_buffer_from_vertex", F_VertexUpdateBufferFromVertex, -1, true);
}
