#include "data/buffers/buffer_builtins.h"

#include <algorithm>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_graphics.h"
#include "data/buffers/buffer_table.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kIllegalIndex = "Illegal Buffer Index %d";

// The buffer named by argument n. An index outside the table raises the
// reference reader's message; an empty slot raises the given text (which may
// take the index). Null after a raise that returned.
IBuffer* ArgBuffer(RValue* args, int n, const char* emptyText = kIllegalIndex, bool textTakesIndex = true)
{
    int32_t capacity = Buffer_Capacity();
    int32_t index = Arg_GetRefIndex(args, n, REFTYPE_BUFFER, capacity, nullptr, false, false);
    if (index < 0 || index >= capacity) return nullptr;
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        if (textTakesIndex) Error_Raise(emptyText, index);
        else Error_Raise("%s", emptyText);
    }
    return buffer;
}

// The index of argument n for the quiet queries: only numbers, strings and
// references count, and nothing is raised; -1 when there is none.
int32_t QuietIndex(RValue* args, int n)
{
    RValue* v = &args[n];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        ErrorSuppressGuard quiet;
        return RValue_ToInt32(v);
    }
    case VALUE_REF: return Ref_TypeCode(v) == REFTYPE_BUFFER ? Ref_Index(v) : -1;
    case VALUE_STRING: {
        double number = 0.0;
        if (!String_ParseNumber(RValue_TextOrEmpty(v), &number) || !(number > -2147483649.0 && number < 2147483648.0))
            return -1;
        return static_cast<int32_t>(number);
    }
    default: return -1;
    }
}

void SetBufferRef(RValue* result, int32_t index) { RValue_SetRefValue(result, REFTYPE_BUFFER, index); }

// An empty buffer_grow buffer of alignment 1 for the built-ins that make a
// buffer from a file or a text.
IBuffer* NewEmptyGrowBuffer()
{
    IBuffer* buffer = Buffer_New(0, buffer_grow, 1);
    buffer->InitEmpty();
    return buffer;
}

// Files a block from Compress or Decompress as a new buffer of the source's
// type and alignment.
void ResultFromBlock(RValue* result, const IBuffer* source, uint8_t* block, int32_t size)
{
    if (block == nullptr) return;
    int32_t index = Buffer_CreateFromData(block, size, true, source->Type(), source->Alignment());
    if (index >= 0) SetBufferRef(result, index);
}

bool SurfaceExists(int32_t surface)
{
    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    return graphics != nullptr && graphics->surfaceExists(surface);
}

// The surface of argument n, raising "surface does not exist %d" when there
// is none; -1 then.
int32_t ArgSurface(RValue* args, int n)
{
    int32_t surface = Arg_GetRef(args, n, REFTYPE_SURFACE, false);
    if (!SurfaceExists(surface)) {
        Error_Raise("surface does not exist %d", surface);
        return -1;
    }
    return surface;
}

bool GetVertexBuffer(int32_t index, BufferVertexBufferView* view)
{
    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    return graphics != nullptr && graphics->vertexBufferGet != nullptr && graphics->vertexBufferGet(index, view);
}

bool GetVertexSize(int32_t format, int32_t* size)
{
    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    return graphics != nullptr && graphics->vertexFormatSize != nullptr && graphics->vertexFormatSize(format, size) &&
           *size > 0;
}

// The range checks the vertex-buffer built-ins share: the count of vertices
// from `first` (cut to what the vertex buffer holds) and the vertex size;
// false after raising "<name>: ..." when one is invalid.
bool VertexRange(const char* name, const BufferVertexBufferView& view, int32_t first, int32_t* count,
                 int32_t* vertexSize)
{
    if (*count <= 0) {
        Error_Raise("%s: Specified number of verts invalid.", name);
        return false;
    }
    if (first < 0 || first >= view.vertexCount) {
        Error_Raise("%s: Specified start vertex out of range.", name);
        return false;
    }
    *count = std::min(*count, view.vertexCount - first);
    if (!GetVertexSize(view.formatId, vertexSize)) {
        Error_Raise("%s: vertex format is invalid.", name);
        return false;
    }
    return true;
}

// Both forms of buffer_create_from_vertex_buffer; `name` prefixes their texts.
void CreateFromVertexBuffer(RValue* result, RValue* args, bool ext)
{
    const char* name = ext ? "buffer_create_from_vertex_buffer_ext" : "buffer_create_from_vertex_buffer";
    SetBufferRef(result, -1);
    int32_t vertexBuffer = Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, false);
    int32_t type = KVGI32(args, 1);
    int32_t alignment = KVGI32(args, 2);
    BufferVertexBufferView view{};
    if (!GetVertexBuffer(vertexBuffer, &view)) {
        Error_Raise("%s: Specified vertex buffer doesn't exist.", name);
        return;
    }
    if (view.frozen) {
        Error_Raise("%s: Can't create buffer from frozen vertex buffer.", name);
        return;
    }
    if (view.vertexCount <= 0 || view.formatId == -1) {
        Error_Raise("%s: Can't create buffer from empty vertex buffer.", name);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Raise("%s: Illegal alignment size", name);
        return;
    }
    int32_t first = ext ? KVGI32(args, 3) : 0;
    int32_t count = ext ? KVGI32(args, 4) : view.vertexCount;
    int32_t vertexSize = 0;
    if (!VertexRange(name, view, first, &count, &vertexSize)) return;
    int64_t bytes = static_cast<int64_t>(count) * vertexSize;
    int32_t index = bytes <= static_cast<int64_t>(BUFFER_MAX_SIZE)
                        ? Buffer_Create(static_cast<int32_t>(bytes), type, alignment)
                        : -1;
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) {
        Error_Raise("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return;
    }
    Buffer_CopyMemory(buffer, view.data + static_cast<int64_t>(first) * vertexSize, static_cast<int32_t>(bytes), 0,
                      static_cast<int32_t>(bytes), 0, false, false, false);
    SetBufferRef(result, index);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and deletion

BUILTIN(F_BufferCreate)
{
    RValue_SetReal(result, -1.0);
    int32_t size = KVGI32(args, 0);
    int32_t type = KVGI32(args, 1);
    int32_t alignment = KVGI32(args, 2);
    if (size < 0) {
        Error_Raise("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Raise("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    int32_t index = Buffer_Create(size, type, alignment);
    if (index >= 0) SetBufferRef(result, index);
}

BUILTIN(F_BufferDelete)
{
    int32_t index = Arg_GetRefIndex(args, 0, REFTYPE_BUFFER, Buffer_Capacity(), nullptr, false, false);
    int32_t users = 0;
    if (!Buffer_DeleteUnlessInUse(index, &users)) Error_Raise("Cannot delete buffer, it's in use by %d others", users);
}

// ---------------------------------------------------------------------------
// Single values and the cursor

BUILTIN(F_BufferWrite)
{
    RValue_SetReal(result, -1.0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t type = KVGI32(args, 1);
    if (RValue_Kind(&args[2]) == VALUE_UNDEFINED) {
        Error_Raise("%s: argument 3 incorrect type (%s) expecting a Number (KVGR)", Builtin_CurrentName(),
                    RValue_KindName(&args[2]));
        return;
    }
    RValue_SetReal(result, buffer->Write(type, &args[2]));
}

BUILTIN(F_BufferRead)
{
    RValue_SetReal(result, 0.0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t type = KVGI32(args, 1);
    RValue value;
    RValue_InitUndefined(&value);
    int32_t code = buffer->Read(type, &value);
    if (code == BUFFER_ERROR && RValue_Kind(&value) == VALUE_REAL && value.real == BUFFER_READ_PAST_END) {
        RValue_Release(&value);
        Error_Raise("Attempting to read from outside the buffer, returning 0");
        return;
    }
    RValue_Release(result);
    *result = value;
}

BUILTIN(F_BufferPeek)
{
    RValue_SetUndefined(result);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t offset = KVGI32(args, 1);
    int32_t type = KVGI32(args, 2);
    buffer->Peek(offset, type, result);
}

BUILTIN(F_BufferPoke)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t offset = KVGI32(args, 1);
    int32_t type = KVGI32(args, 2);
    buffer->Poke(offset, type, &args[3]);
}

BUILTIN(F_BufferSeek)
{
    RValue_SetReal(result, -1.0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t base = KVGI32(args, 1);
    int32_t offset = KVGI32(args, 2);
    RValue_SetReal(result, buffer->Seek(base, offset));
}

BUILTIN(F_BufferTell)
{
    RValue_SetReal(result, -1.0);
    if (IBuffer* buffer = ArgBuffer(args, 0)) RValue_SetReal(result, buffer->Position());
}

BUILTIN(F_BufferGetSize)
{
    RValue_SetReal(result, -1.0);
    if (IBuffer* buffer = ArgBuffer(args, 0)) RValue_SetReal(result, buffer->Size());
}

BUILTIN(F_BufferGetUsedSize)
{
    RValue_SetReal(result, -1.0);
    if (IBuffer* buffer = ArgBuffer(args, 0)) RValue_SetReal(result, buffer->UsedSize());
}

BUILTIN(F_BufferSetUsedSize)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t size = KVGI32(args, 1);
    if (size < 0) {
        Error_Raise("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    buffer->RaiseUsedSize(size);
}

// ---------------------------------------------------------------------------
// Queries

BUILTIN(F_BufferGetType)
{
    RValue_SetReal(result, -1.0);
    if (IBuffer* buffer = Buffer_GetFromIndex(QuietIndex(args, 0))) RValue_SetReal(result, buffer->Type());
}

BUILTIN(F_BufferGetAlignment)
{
    RValue_SetReal(result, -1.0);
    if (IBuffer* buffer = Buffer_GetFromIndex(QuietIndex(args, 0))) RValue_SetReal(result, buffer->Alignment());
}

BUILTIN(F_BufferExists)
{
    RValue_SetBool(result, Buffer_GetFromIndex(QuietIndex(args, 0)) != nullptr);
}

BUILTIN(F_BufferGetAddress)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    RValue_Release(result);
    result->ptr = buffer->Data();
    result->flags = 0;
    result->kind = VALUE_PTR;
}

BUILTIN(F_BufferSizeof)
{
    RValue_SetReal(result, Buffer_GetDataTypeSize(KVGI32(args, 0)));
}

// ---------------------------------------------------------------------------
// Size, fill and copies

BUILTIN(F_BufferResize)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->Resize(KVGI32(args, 1));
}

BUILTIN(F_BufferFill)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t offset = KVGI32(args, 1);
    int32_t type = KVGI32(args, 2);
    int32_t size = KVGI32(args, 4);
    buffer->Fill(offset, size, type, &args[3], -1, true);
}

BUILTIN(F_BufferCopy)
{
    RValue_SetReal(result, 0.0);
    IBuffer* source = ArgBuffer(args, 0, "Illegal Source Buffer Index %d");
    if (source == nullptr) return;
    int32_t sourceOffset = KVGI32(args, 1);
    int32_t size = KVGI32(args, 2);
    IBuffer* destination = ArgBuffer(args, 3, "Illegal Destination Buffer Index %d");
    if (destination == nullptr) return;
    int32_t destinationOffset = KVGI32(args, 4);
    if (source == destination) {
        Error_Raise("Source and Destination buffers can't be the same");
        return;
    }
    source->CopyTo(sourceOffset, size, destination, destinationOffset, true);
}

BUILTIN(F_BufferCopyStride)
{
    RValue_SetReal(result, 0.0);
    int32_t sourceIndex = KVGI32(args, 0);
    int32_t destinationIndex = KVGI32(args, 5);
    IBuffer* source = Buffer_GetFromIndex(sourceIndex);
    if (source == nullptr) {
        Error_Raise("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    IBuffer* destination = Buffer_GetFromIndex(destinationIndex);
    if (destination == nullptr) {
        Error_Raise("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    if (source == destination) {
        Error_Raise("Source and Destination buffers can't be the same");
        return;
    }
    int64_t sourceOffset = KVGI32(args, 1);
    int64_t size = KVGI32(args, 2);
    int64_t sourceStride = KVGI32(args, 3);
    int64_t count = KVGI32(args, 4);
    int64_t destinationOffset = KVGI32(args, 6);
    int64_t destinationStride = KVGI32(args, 7);

    const int64_t sourceSize = source->Size();
    if (sourceSize == 0 || destination->Size() == 0) return;
    if (sourceOffset < 0) sourceOffset = (sourceSize + sourceOffset % sourceSize) % sourceSize;
    if (destinationOffset < 0) {
        const int64_t destinationSize = destination->Size();
        destinationOffset = (destinationSize + destinationOffset % destinationSize) % destinationSize;
    }
    if (size < 0) {
        Error_Raise("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        Error_Raise("Count cannot be a negative number");
        return;
    }
    if (size == 0 || count == 0) return;

    if (destination->Type() == buffer_grow) {
        int64_t lastStart = destinationStride < 0 ? destinationOffset
                                                  : destinationOffset + destinationStride * (count - 1);
        int64_t end = lastStart + size;
        if (end > static_cast<int64_t>(destination->Size()) && end <= static_cast<int64_t>(BUFFER_MAX_SIZE))
            destination->Resize(static_cast<int32_t>(end));
    }
    const bool sourceWraps = source->Type() == buffer_wrap;
    const bool destinationWraps = destination->Type() == buffer_wrap;
    const int64_t srcSize = source->Size();
    const int64_t dstSize = destination->Size();
    const uint8_t* from = source->Data();
    uint8_t* to = destination->Data();
    // A position outside a buffer that does not wrap ends the whole copy.
    for (int64_t k = 0; k < count; ++k) {
        int64_t s = sourceOffset + k * sourceStride;
        int64_t d = destinationOffset + k * destinationStride;
        for (int64_t i = 0; i < size; ++i, ++s, ++d) {
            int64_t sp = s;
            int64_t dp = d;
            if (sp < 0 || sp >= srcSize) {
                if (!sourceWraps) return;
                sp = ((sp % srcSize) + srcSize) % srcSize;
            }
            if (dp < 0 || dp >= dstSize) {
                if (!destinationWraps) return;
                dp = ((dp % dstSize) + dstSize) % dstSize;
            }
            to[dp] = from[sp];
            destination->RaiseUsedSize(dp + 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Files

BUILTIN(F_BufferSave)
{
    RValue_SetReal(result, 0.0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->Save(KVGS(args, 1), 0, -1);
}

BUILTIN(F_BufferSaveExt)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = KVGS(args, 1);
    int32_t offset = KVGI32(args, 2);
    int32_t size = KVGI32(args, 3);
    buffer->Save(name, offset, size);
}

BUILTIN(F_BufferLoad)
{
    RValue_SetReal(result, -1.0);
    const char* name = KVGS(args, 0);
    IBuffer* buffer = NewEmptyGrowBuffer();
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        g_pErrorConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    buffer->SetPosition(0);
    SetBufferRef(result, Buffer_File(buffer));
}

BUILTIN(F_BufferLoadExt)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = KVGS(args, 1);
    int32_t offset = KVGI32(args, 2);
    buffer->Load(name, 0, -1, offset);
}

BUILTIN(F_BufferLoadPartial)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = KVGS(args, 1);
    int32_t sourceOffset = KVGI32(args, 2);
    int32_t size = KVGI32(args, 3);
    int32_t destinationOffset = KVGI32(args, 4);
    buffer->Load(name, sourceOffset, size, destinationOffset);
}

// ---------------------------------------------------------------------------
// Digests and text forms

BUILTIN(F_BufferMD5)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->MD5(result, KVGI32(args, 1), KVGI32(args, 2));
}

BUILTIN(F_BufferSHA1)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->SHA1(result, KVGI32(args, 1), KVGI32(args, 2));
}

BUILTIN(F_BufferCRC32)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->CRC32(result, KVGI32(args, 1), KVGI32(args, 2));
}

BUILTIN(F_BufferBase64Encode)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    buffer->Base64Encode(result, KVGI32(args, 1), KVGI32(args, 2));
}

BUILTIN(F_BufferBase64Decode)
{
    SetBufferRef(result, -1);
    const char* text = KVGS(args, 0);
    IBuffer* buffer = NewEmptyGrowBuffer();
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        return;
    }
    SetBufferRef(result, Buffer_File(buffer));
}

BUILTIN(F_BufferBase64DecodeExt)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* text = KVGS(args, 1);
    int32_t offset = KVGI32(args, 2);
    buffer->Base64Decode(text, offset, -1);
}

// ---------------------------------------------------------------------------
// Compression

BUILTIN(F_BufferCompress)
{
    SetBufferRef(result, -1);
    IBuffer* buffer = ArgBuffer(args, 0, "Error in buffer_compress(): Illegal Buffer Index", false);
    if (buffer == nullptr) return;
    int32_t offset = KVGI32(args, 1);
    int32_t size = KVGI32(args, 2);
    int32_t length = 0;
    uint8_t* block = buffer->Compress(offset, size, &length);
    ResultFromBlock(result, buffer, block, length);
}

BUILTIN(F_BufferDecompress)
{
    SetBufferRef(result, -1);
    IBuffer* buffer = ArgBuffer(args, 0, "Error in buffer_decompress(): Illegal Buffer Index", false);
    if (buffer == nullptr) return;
    int32_t length = 0;
    uint8_t* block = buffer->Decompress(&length);
    ResultFromBlock(result, buffer, block, length);
}

// ---------------------------------------------------------------------------
// Surfaces

BUILTIN(F_BufferGetSurface)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t surface = ArgSurface(args, 1);
    if (surface < 0) return;
    buffer->Seek(buffer_seek_start, KVGI32(args, 2));
    buffer->GetSurface(surface);
}

BUILTIN(F_BufferGetSurfaceDepth)
{
    RValue_SetBool(result, 0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t surface = ArgSurface(args, 1);
    if (surface < 0) return;
    buffer->Seek(buffer_seek_start, KVGI32(args, 2));
    RValue_SetBool(result, buffer->GetSurfaceDepth(surface));
}

BUILTIN(F_BufferSetSurface)
{
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t surface = ArgSurface(args, 1);
    if (surface < 0) return;
    buffer->SetSurface(surface, KVGI32(args, 2));
}

BUILTIN(F_BufferSetSurfaceDepth)
{
    RValue_SetBool(result, 0);
    IBuffer* buffer = ArgBuffer(args, 0);
    if (buffer == nullptr) return;
    int32_t surface = ArgSurface(args, 1);
    if (surface < 0) return;
    RValue_SetBool(result, buffer->SetSurfaceDepth(surface, KVGI32(args, 2)));
}

// ---------------------------------------------------------------------------
// Vertex buffers

BUILTIN(F_BufferCreateFromVertexBuffer)
{
    CreateFromVertexBuffer(result, args, false);
}

BUILTIN(F_BufferCreateFromVertexBufferExt)
{
    CreateFromVertexBuffer(result, args, true);
}

BUILTIN(F_BufferCopyFromVertexBuffer)
{
    int32_t vertexBuffer = Arg_GetRef(args, 0, REFTYPE_VERTEX_BUFFER, false);
    int32_t first = KVGI32(args, 1);
    int32_t count = KVGI32(args, 2);
    BufferVertexBufferView view{};
    if (!GetVertexBuffer(vertexBuffer, &view)) {
        Error_Raise("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
        return;
    }
    if (view.frozen) {
        Error_Raise("buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
        return;
    }
    if (view.vertexCount <= 0 || view.formatId == -1) {
        Error_Raise("buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.");
        return;
    }
    int32_t vertexSize = 0;
    if (!VertexRange("buffer_copy_from_vertex_buffer", view, first, &count, &vertexSize)) return;
    IBuffer* destination = Buffer_GetFromIndex(Arg_GetRef(args, 3, REFTYPE_BUFFER, false));
    if (destination == nullptr) {
        Error_Raise("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
        return;
    }
    int32_t destinationOffset = KVGI32(args, 4);
    int64_t bytes = static_cast<int64_t>(count) * vertexSize;
    if (bytes > static_cast<int64_t>(BUFFER_MAX_SIZE)) return;
    bool mayGrow = destination->Type() == buffer_grow || destination->Size() == 0;
    Buffer_CopyMemory(destination, view.data + static_cast<int64_t>(first) * vertexSize, static_cast<int32_t>(bytes), 0,
                      static_cast<int32_t>(bytes), destinationOffset, mayGrow, destination->Type() == buffer_wrap,
                      false);
}

// ---------------------------------------------------------------------------
// Registration

void Buffer_InitLocks()
{
    Buffer_CreateLocks();
    Function_Add("buffer_create", F_BufferCreate, 3, true);
    Function_Add("buffer_delete", F_BufferDelete, 1, true);
    Function_Add("buffer_write", F_BufferWrite, 3, true);
    Function_Add("buffer_read", F_BufferRead, 2, true);
    Function_Add("buffer_peek", F_BufferPeek, 3, true);
    Function_Add("buffer_poke", F_BufferPoke, 4, true);
    Function_Add("buffer_seek", F_BufferSeek, 3, true);
    Function_Add("buffer_tell", F_BufferTell, 1, true);
    Function_Add("buffer_get_size", F_BufferGetSize, 1, true);
    Function_Add("buffer_get_used_size", F_BufferGetUsedSize, 1, true);
    Function_Add("buffer_set_used_size", F_BufferSetUsedSize, 2, true);
    Function_Add("buffer_get_type", F_BufferGetType, 1, true);
    Function_Add("buffer_get_alignment", F_BufferGetAlignment, 1, true);
    Function_Add("buffer_exists", F_BufferExists, 1, true);
    Function_Add("buffer_get_address", F_BufferGetAddress, 1, true);
    Function_Add("buffer_sizeof", F_BufferSizeof, 1, true);
    Function_Add("buffer_resize", F_BufferResize, 2, true);
    Function_Add("buffer_fill", F_BufferFill, 5, true);
    Function_Add("buffer_copy", F_BufferCopy, 5, true);
    Function_Add("buffer_copy_stride", F_BufferCopyStride, 8, true);
    Function_Add("buffer_save", F_BufferSave, 2, true);
    Function_Add("buffer_save_ext", F_BufferSaveExt, 4, true);
    Function_Add("buffer_load", F_BufferLoad, 1, true);
    Function_Add("buffer_load_ext", F_BufferLoadExt, 3, true);
    Function_Add("buffer_load_partial", F_BufferLoadPartial, 5, true);
    Function_Add("buffer_md5", F_BufferMD5, 3, true);
    Function_Add("buffer_sha1", F_BufferSHA1, 3, true);
    Function_Add("buffer_crc32", F_BufferCRC32, 3, true);
    Function_Add("buffer_base64_encode", F_BufferBase64Encode, 3, true);
    Function_Add("buffer_base64_decode", F_BufferBase64Decode, 1, true);
    Function_Add("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, true);
    Function_Add("buffer_compress", F_BufferCompress, 3, true);
    Function_Add("buffer_decompress", F_BufferDecompress, 1, true);
    Function_Add("buffer_get_surface", F_BufferGetSurface, 3, true);
    Function_Add("buffer_get_surface_depth", F_BufferGetSurfaceDepth, 3, true);
    Function_Add("buffer_set_surface", F_BufferSetSurface, 3, true);
    Function_Add("buffer_set_surface_depth", F_BufferSetSurfaceDepth, 3, true);
    Function_Add("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, true);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, true);
    Function_Add("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, true);
}
