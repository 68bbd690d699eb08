// Script vertex buffers: vertex data built element by element in a script
// vertex format, filled from or updated by byte buffers and other vertex
// buffers, drawn through the batch, or frozen into a device buffer that is
// drawn without copying. A buffer's index is its slot in the table; empty
// slots are reused lowest first. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct D3DTexture;
struct RValue;
class IBuffer;
struct VertexFormat;

// The device buffer of a frozen vertex buffer.
struct VertexBufferGPU {
    uint32_t buffer = 0;   // the device's handle
    uint32_t layout = 0;   // the format id (or stride) it was made for
    int32_t stride = 0;
    int32_t flags = 0;
    int64_t byteSize = 0;  // vertex count × stride
};

struct VertexBuffer {
    std::vector<uint8_t> data;      // its size is the capacity; empty once frozen
    uint32_t fillPosition = 0;      // bytes written
    uint32_t elementCounter = 0;    // elements of the current vertex (unchecked writers)
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0;       // element bits of the current vertex written (checked writers)
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t writingFormat = -1;     // the format of the open fill; -1 when none is open
    int32_t dataFormat = -1;        // the format the data is in; -1 until a fill ends
    VertexBufferGPU* gpu = nullptr;

    uint32_t Capacity() const { return static_cast<uint32_t>(data.size()); }
};

// Largest data block a vertex buffer may have.
constexpr int64_t VERTEX_BUFFER_MAX_BYTES = 0x7FFFFFFF;

// A new buffer with a block of `bytes`; its index, or -1 when the block
// cannot be had.
int32_t VertexBuffer_Create(int64_t bytes);
// The buffer of the index, or none.
VertexBuffer* VertexBuffer_Get(int32_t index);
// Frees the buffer's data and device buffer; the slot becomes empty.
bool VertexBuffer_Delete(int32_t index);
int32_t VertexBuffer_CountLive(int32_t* lastIndex, int32_t* capacity);
// The table's size: every live index is below it.
int32_t VertexBuffer_SlotCount();
// Sets the data block to exactly `bytes` (kept contents up to the smaller
// size); false when it cannot be had.
bool VertexBuffer_SetCapacity(VertexBuffer* vb, int64_t bytes);

// The fill: begin opens it in a format (the old vertices go), end closes it.
void VertexBuffer_Begin(VertexBuffer* vb, const VertexFormat& format);
void VertexBuffer_End(VertexBuffer* vb);

// Copies `count` vertices (count < 0 with offset 0: the whole used part) of
// the format from a byte buffer at `offset` as finished data. False when the
// block cannot be had or the format has no size.
bool VertexBuffer_FillFromBuffer(VertexBuffer* vb, IBuffer* buffer, const VertexFormat& format, int32_t offset,
                                 int32_t count);

// Freezes the data into a device buffer; the data block goes.
int32_t VertexBuffer_Freeze(VertexBuffer* vb);

// What a draw of a buffer's range did, for the built-ins' messages.
enum VertexSubmitResult {
    VERTEX_SUBMIT_OK,
    VERTEX_SUBMIT_BAD_INDEX,
    VERTEX_SUBMIT_BAD_FORMAT,
    VERTEX_SUBMIT_NEEDS_POSITION_COLOUR,
    VERTEX_SUBMIT_TOO_LARGE,  // a strip or fan longer than one batch (only printed)
};
// Draws `count` vertices (-1: all) from `first` with a resolved texture.
VertexSubmitResult VertexBuffer_SubmitRange(int32_t index, int32_t type, D3DTexture* texture, int32_t first,
                                            int32_t count);

// Device buffers of frozen buffers.
bool VertexBuffer_CreateGPUBuffer(VertexBufferGPU* gpu, uint32_t layout, int32_t vertexCount, int32_t flags);
void VertexBuffer_UpdateGPUBuffer(VertexBufferGPU* gpu, const void* data, int64_t length);
void VertexBuffer_Submit(int32_t type, int32_t vertexCount, int64_t byteOffset, uint32_t layout,
                         D3DTexture* texture, const VertexBufferGPU* gpu);
void VertexBuffer_ReleaseAllGPU();

// Frees every buffer and the table (end of a game).
void VertexBuffer_FreeAll();

// Installs what the layers below reach vertex buffers and formats through:
// the byte buffers' graphics entries (no surfaces until those exist) and the
// table sizes behind reference validity.
void VertexBuffer_InstallSeams();
