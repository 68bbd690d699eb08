#include "runner/input/virtual_keys.h"

#include <bitset>
#include <climits>
#include <cmath>
#include <cstring>

#include "data/buffers/buffer.h"
#include "runner/input/input_state.h"
#include "runner/window/window_procedure.h"
#include "runtime/rvalue.h"
#include "runtime/value_stream.h"

namespace {

VirtualKey s_keys[kVirtualKeyTableSize];
bool s_exists = false;
int32_t s_count = 0;
// One bit per record, so every key of the table can register (a narrower
// mask would leave the keys past its width dead).
using HitMask = std::bitset<kVirtualKeyTableSize>;
HitMask s_previousHits;

bool WriteValue(ITypedBuffer* b, int32_t type, int32_t value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return b->Write(type, &v) == BUFFER_OK;
}

bool ReadValue(ITypedBuffer* b, int32_t type, int32_t* out)
{
    RValue v;
    RValue_InitUndefined(&v);
    const bool ok = b->Read(type, &v) == BUFFER_OK;
    *out = ok ? Real_ToIntClamped<int32_t>(RValue_ToReal(&v)) : 0;
    RValue_Release(&v);
    return ok;
}

// Room coordinates truncated towards zero; false for a point no key can
// hold (not a number).
bool ToPixel(float value, int32_t* out)
{
    if (std::isnan(value)) return false;
    *out = Real_ToIntClamped<int32_t>(value);
    return true;
}

bool Inside(const VirtualKey& key, int32_t x, int32_t y)
{
    return x >= key.left && x < key.right && y >= key.top && y < key.bottom;
}

void DriveKey(IOFrameState& frame, int32_t key, bool inside, bool changed)
{
    // Codes outside the keyboard arrays name no key.
    if (key < 1 || key >= kInputKeyCount) return;
    if (inside) {
        frame.keyHeld[key] = 1;
        frame.anyKeyHeld = 1;
        if (changed) {
            frame.keyPressed[key] = 1;
            frame.anyKeyPressed = 1;
        }
    } else if (changed) {
        frame.keyHeld[key] = 0;
        frame.keyReleased[key] = 1;
        frame.anyKeyReleased = 1;
    }
}

void DriveButton(IOFrameState& frame, int32_t button, bool inside, bool changed)
{
    // Device 0's buttons 1..5 only; anything else (the 0 a new key gets)
    // drives nothing.
    if (button < 1 || button > kInputMouseButtons) return;
    const int index = button - 1;
    if (inside && changed) frame.mousePressed[index] = 1;
    else if (inside) frame.mouseHeld[index] = 1;
    else if (changed) frame.mouseReleased[index] = 1;
}

}  // namespace

void VirtualKeys_Create()
{
    std::memset(s_keys, 0, sizeof s_keys);
    for (int16_t i = 0; i < kVirtualKeyTableSize; ++i) s_keys[i].slot = i;
    s_count = kVirtualKeyTableSize;
    s_exists = true;
    s_previousHits.reset();
}

void VirtualKeys_Destroy()
{
    std::memset(s_keys, 0, sizeof s_keys);
    s_count = 0;
    s_exists = false;
    s_previousHits.reset();
}

bool VirtualKeys_Exists() { return s_exists; }
int32_t VirtualKeys_Count() { return s_exists ? s_count : 0; }

VirtualKey* VirtualKeys_Get(int32_t index)
{
    return index >= 0 && index < VirtualKeys_Count() ? &s_keys[index] : nullptr;
}

VirtualKey* VirtualKeys_FindFreeRow()
{
    const int32_t count = VirtualKeys_Count();
    for (int32_t i = 0; i < count; ++i)
        if (s_keys[i].flags == 0) return &s_keys[i];
    return nullptr;
}

int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode)
{
    VirtualKey* key = VirtualKeys_FindFreeRow();
    if (key == nullptr) return -1;
    key->left = x;
    key->top = y;
    key->width = width;
    key->height = height;
    key->right = x + width;
    key->bottom = y + height;
    key->keyCode = keyCode;
    key->reserved[0] = key->reserved[1] = 0;
    key->button = 0;
    key->flags = kVirtualKeyInUse;
    return key->slot + 1;
}

// A freed record forgets that it was hit, so a key added there later starts
// with a press.
void VirtualKeys_FreeRow(int32_t index)
{
    if (VirtualKey* key = VirtualKeys_Get(index)) {
        key->flags = 0;
        s_previousHits.reset(static_cast<size_t>(index));
    }
}

void VirtualKeys_Release()
{
    const int32_t count = VirtualKeys_Count();
    for (int32_t i = 0; i < count; ++i) s_keys[i].flags = 0;
    s_previousHits.reset();
}

void VirtualKeys_Update()
{
    if (!s_exists) return;
    const int32_t count = s_count;
    HitMask hits;
    PointerSlot* pointers = IO_FramePointers();
    for (int p = 0; p < kPointerSlotCount; ++p) {
        PointerSlot& pointer = pointers[p];
        if (pointer.state >= 0) continue;
        const float fx = static_cast<float>(pointer.x);
        const float fy = static_cast<float>(pointer.y);
        int32_t x = 0, y = 0;
        if (ToPixel(Point_ScreenToRoomX(fx, fy), &x) && ToPixel(Point_ScreenToRoomY(fx, fy), &y)) {
            for (int32_t k = 0; k < count; ++k)
                if ((s_keys[k].flags & kVirtualKeyInUse) && Inside(s_keys[k], x, y)) hits.set(static_cast<size_t>(k));
        }
        pointer.state = 0;
    }
    const HitMask changes = hits ^ s_previousHits;
    IOFrameState& frame = IO_FrameState();
    for (int32_t k = 0; k < count; ++k) {
        const VirtualKey& key = s_keys[k];
        if (!(key.flags & kVirtualKeyInUse)) continue;
        if (key.keyCode != 0) DriveKey(frame, key.keyCode, hits[k], changes[k]);
        else DriveButton(frame, key.button, hits[k], changes[k]);
    }
    s_previousHits = hits;
}

bool VirtualKeys_Save(ITypedBuffer* buffer)
{
    if (buffer == nullptr) return false;
    const int32_t count = VirtualKeys_Count();
    if (!WriteValue(buffer, BUFFER_DATA_S32, kVirtualKeySaveMagic) || !WriteValue(buffer, BUFFER_DATA_S32, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const VirtualKey& k = s_keys[i];
        const int32_t words[] = {k.left,   k.top,         k.right,       k.bottom,  k.width,
                                 k.height, k.reserved[0], k.reserved[1], k.keyCode, k.button};
        if (!WriteValue(buffer, buffer_s16, k.flags) || !WriteValue(buffer, buffer_s16, k.slot)) return false;
        for (int32_t w : words)
            if (!WriteValue(buffer, BUFFER_DATA_S32, w)) return false;
    }
    return true;
}

bool VirtualKeys_Load(ITypedBuffer* buffer)
{
    if (buffer == nullptr) return false;
    int32_t magic = 0, count = 0;
    if (!ReadValue(buffer, BUFFER_DATA_S32, &magic) || magic != kVirtualKeySaveMagic) return false;
    // The table never grows: a count it cannot hold marks a damaged save.
    if (!ReadValue(buffer, BUFFER_DATA_S32, &count) || count < 0 || count > kVirtualKeyTableSize) return false;
    VirtualKey loaded[kVirtualKeyTableSize] = {};
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = loaded[i];
        int32_t flags = 0, slot = 0;
        if (!ReadValue(buffer, buffer_s16, &flags) || !ReadValue(buffer, buffer_s16, &slot)) return false;
        // Handles are slot + 1: a record elsewhere than its own slot would
        // hand out a handle that names another record.
        if (slot != i) return false;
        k.flags = static_cast<int16_t>(flags);
        k.slot = static_cast<int16_t>(slot);
        int32_t* words[] = {&k.left,   &k.top,         &k.right,       &k.bottom,  &k.width,
                            &k.height, &k.reserved[0], &k.reserved[1], &k.keyCode, &k.button};
        for (int32_t* w : words)
            if (!ReadValue(buffer, BUFFER_DATA_S32, w)) return false;
    }
    if (!s_exists) {
        if (count == 0) return true;
        VirtualKeys_Create();
    }
    std::memcpy(s_keys, loaded, sizeof(VirtualKey) * static_cast<size_t>(count));
    s_count = count;
    s_previousHits.reset();
    return true;
}

int32_t VirtualKeys_DebugDraw(const VirtualKeyDrawArea& area, std::vector<VirtualKeyVertex>* out)
{
    out->clear();
    const int32_t count = VirtualKeys_Count();
    const float spanX = static_cast<float>(area.right - area.left);
    const float spanY = static_cast<float>(area.bottom - area.top);
    const float scaleX = area.baseWidth > 0 ? spanX / static_cast<float>(area.baseWidth) : 1.0f;
    const float scaleY = area.baseHeight > 0 ? spanY / static_cast<float>(area.baseHeight) : 1.0f;
    auto vertex = [&](int32_t x, int32_t y) {
        return VirtualKeyVertex{static_cast<float>(area.left) + static_cast<float>(x) * scaleX,
                                static_cast<float>(area.top) + static_cast<float>(y) * scaleY,
                                0.5f,
                                0xFFFFFFFFu,
                                0.0f,
                                0.0f};
    };
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        const VirtualKey& k = s_keys[i];
        if (!(k.flags & kVirtualKeyVisible)) continue;
        out->push_back(vertex(k.left, k.top));
        out->push_back(vertex(k.right, k.top));
        out->push_back(vertex(k.right, k.bottom));
        out->push_back(vertex(k.right, k.bottom));
        out->push_back(vertex(k.left, k.bottom));
        out->push_back(vertex(k.left, k.top));
        ++drawn;
    }
    return drawn;
}
