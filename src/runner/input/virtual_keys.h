// Virtual keys: on-screen rectangles that act as a keyboard key (or a button
// of mouse device 0) while a pointer is down inside them. One table of 128
// records lives from the input start-up to shutdown; scripts name a record
// by its handle, the slot index + 1. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class ITypedBuffer;

constexpr int32_t kVirtualKeyTableSize = 128;
constexpr int16_t kVirtualKeyInUse = 1;
constexpr int16_t kVirtualKeyVisible = 2;
// First value of the table's section in a saved game.
constexpr int32_t kVirtualKeySaveMagic = 854;

struct VirtualKey {
    int16_t flags;  // 0 free; bit 0 in use, bit 1 visible
    int16_t slot;   // position in the table, fixed when the table is made
    int32_t left;
    int32_t top;
    int32_t right;   // left + width: the first column outside
    int32_t bottom;  // top + height: the first row outside
    int32_t width;
    int32_t height;
    int32_t reserved[2];
    int32_t keyCode;  // 0: acts as mouse button `button` of device 0
    int32_t button;
};
static_assert(sizeof(VirtualKey) == 44, "the table is 128 records of 44 bytes");

// Makes the table (every record free, each with its slot index) and frees it.
void VirtualKeys_Create();
void VirtualKeys_Destroy();
bool VirtualKeys_Exists();
// The number of records every loop over the table visits: 128, or the count
// a restored game state brought; 0 while there is no table.
int32_t VirtualKeys_Count();
// The record at a position below the count, else null.
VirtualKey* VirtualKeys_Get(int32_t index);

// The first record whose flags are 0, or null when all are taken.
VirtualKey* VirtualKeys_FindFreeRow();
// Takes the first free record for the rectangle and key (in use, not
// visible); its handle, or -1 when the table is full.
int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode);
// Frees the record at the index; an index outside the table is ignored.
void VirtualKeys_FreeRow(int32_t index);
// Frees every record (room end); rectangles and keys stay until reused.
void VirtualKeys_Release();

// Once per frame, after the gamepads: every pointer that went down or moved
// this frame (frame copy of the pointer slots) is mapped into room space and
// tested against the keys in use; each key then drives its keyboard key or
// mouse button by whether it is hit now and whether that changed since the
// previous frame. The pointers it looked at are marked as seen.
void VirtualKeys_Update();

// The table's section of a saved game: 854, the count, then each record.
bool VirtualKeys_Save(ITypedBuffer* buffer);
// Reads that section; false, with the table unchanged, when the first value
// is not 854, the count is outside 0..128, a record's slot index is not its
// position, or the section is cut short.
bool VirtualKeys_Load(ITypedBuffer* buffer);

// Where the visible keys are drawn: the game's base size (the space the
// rectangles are in) and the application surface's rectangle in the window.
struct VirtualKeyDrawArea {
    int32_t baseWidth;
    int32_t baseHeight;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
// One vertex of the debug batch (24 bytes, as the textured vertex batch takes
// it; the keys use no texture).
struct VirtualKeyVertex {
    float x;
    float y;
    float z;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(VirtualKeyVertex) == 24, "24-byte batch vertex");
// The triangle list that shows the visible keys: two white triangles
// (6 vertices, depth 0.5) per visible key, mapped from the base size to the
// area, all keys in one list. Returns the number of keys; `out` is replaced.
int32_t VirtualKeys_DebugDraw(const VirtualKeyDrawArea& area, std::vector<VirtualKeyVertex>* out);
