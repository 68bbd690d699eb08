// What the buffers need of the graphics subsystem: surface pixels and vertex
// buffer data. The graphics device installs its implementation at start-up;
// until it does, no surface and no vertex buffer exists, so the surface and
// vertex-buffer operations of the buffers find nothing to work on.
#pragma once

#include <cstdint>

struct BufferVertexBufferView {
    const uint8_t* data;   // the vertex bytes
    int32_t vertexCount;
    int32_t formatId;      // -1 for none
    bool frozen;
};

struct BufferGraphicsInterface {
    bool (*surfaceExists)(int32_t surface);
    // The rows of a surface's colour (or depth) data: bytes per row
    // (width × pixel size of its format) and number of rows; false when the
    // surface has no such data.
    bool (*surfaceLayout)(int32_t surface, bool depth, int32_t* rowBytes, int32_t* rows);
    // A new memory-manager block with the whole rectangle read back, rows of
    // rowBytes; null when it cannot be read.
    uint8_t* (*readSurface)(int32_t surface, bool depth);
    // Uploads rows × rowBytes bytes into the surface's texture (colour) or
    // depth data; the colour upload clears the texture's 0x800 flag. True on
    // success.
    bool (*writeSurface)(int32_t surface, bool depth, const uint8_t* pixels);
    bool (*vertexBufferGet)(int32_t index, BufferVertexBufferView* out);
    // The vertex size in bytes of a vertex format; false when there is no
    // such format.
    bool (*vertexFormatSize)(int32_t formatId, int32_t* vertexSize);
};

// Installs the implementation (copied); null removes it.
void BufferGraphics_SetInterface(const BufferGraphicsInterface* graphics);
// The installed implementation, or null.
const BufferGraphicsInterface* BufferGraphics_Get();
