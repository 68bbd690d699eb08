#include "runner/window/view_mapping.h"
#include "runner/input/input_state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/files/file_sandbox.h"
#include "data/strings/string_functions.h"
#include "graphics/display_device.h"
#include "graphics/matrices.h"
#include "platform/files/regular_files.h"
#include "platform/system/utf8.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/input/input_recorder.h"
#include "runner/input/virtual_keys.h"
#include "runner/window/main_window.h"
#include "runner/window/window_procedure.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"
#include "world/instance_lists.h"

namespace {

IOFrameState s_frame;
IOWindowState s_window;
IOTouchSlot s_slots[kInputTouchSlots];
PointerSlot s_framePointers[kPointerSlotCount];
float s_screenToRoom[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
uint32_t s_previousButtonWord[kInputMouseDevices] = {};
IOSystemKeyQuery s_systemKeyQuery = nullptr;
FILE* s_recordFile = nullptr;
bool s_fileRecording = false;
bool s_filePlayback = false;
std::string s_keyboardStringUtf8;

bool KeyInRange(int32_t key) { return key >= 0 && key < kInputKeyCount; }
bool DeviceInRange(int32_t device) { return device >= 0 && device < kInputMouseDevices; }
bool ButtonInRange(int32_t button) { return button >= 1 && button <= kInputMouseButtons; }
int MouseIndex(int32_t device, int32_t button) { return device * kInputMouseButtons + button - 1; }

bool SystemKeyDown(int32_t key)
{
    return s_systemKeyQuery ? s_systemKeyQuery(key) : PlatformWindow_IsKeyDown(key);
}

void ClearKeyboardState()
{
    s_frame.currentKey = s_frame.lastKey = s_frame.lastChar = 0;
    s_frame.anyKeyPressed = s_frame.anyKeyReleased = s_frame.anyKeyHeld = 0;
    std::memset(s_frame.keyHeld, 0, sizeof s_frame.keyHeld);
    std::memset(s_frame.keyPressed, 0, sizeof s_frame.keyPressed);
    std::memset(s_frame.keyReleased, 0, sizeof s_frame.keyReleased);
    s_window.currentKey = s_window.lastKey = s_window.previousCurrentKey = s_window.lastChar = 0;
    std::memset(s_window.keyHeld, 0, sizeof s_window.keyHeld);
    std::memset(s_window.keyPressed, 0, sizeof s_window.keyPressed);
    std::memset(s_window.keyReleased, 0, sizeof s_window.keyReleased);
}

// The hand-over's touch-slot pass: a device's button word drives its
// primary button.
void ApplyButtonWords()
{
    for (int d = 0; d < kInputMouseDevices; ++d) {
        uint32_t word = s_slots[d].buttonWord;
        uint32_t previous = s_previousButtonWord[d];
        bool down = (word & 1) != 0;
        bool changed = ((word ^ previous) & 1) != 0;
        int index = MouseIndex(d, 1);
        if (down) {
            s_frame.mouseHeld[index] = 1;
            if (changed) s_frame.mousePressed[index] = 1;
        } else {
            s_frame.mouseHeld[index] = 0;
            if (changed && (word & kButtonWordChanged) == 0) s_frame.mouseReleased[index] = 1;
        }
        s_slots[d].buttonWord = word & ~kButtonWordChanged;
        s_previousButtonWord[d] = s_slots[d].buttonWord;
    }
}

void PutLE32(uint8_t*& p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
    p += 4;
}

uint32_t GetLE32(const uint8_t*& p)
{
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    return v;
}

}  // namespace

IOFrameState& IO_FrameState() { return s_frame; }
IOWindowState& IO_WindowState() { return s_window; }
IOTouchSlot* IO_TouchSlots() { return s_slots; }
PointerSlot* IO_FramePointers() { return s_framePointers; }

void IO_SetSystemKeyQuery(IOSystemKeyQuery query) { s_systemKeyQuery = query; }

// ---------------------------------------------------------------- window side

void IO_OnKeyDown(int32_t virtualKey, int32_t /*modifiers*/, bool repeat)
{
    int32_t key = IO_MapKey(virtualKey);
    if (!KeyInRange(key)) return;
    s_window.previousCurrentKey = s_window.currentKey;
    s_window.currentKey = key;
    s_window.lastKey = key;
    if (!s_window.keyHeld[key] && !repeat) s_window.keyPressed[key] = 1;
    s_window.keyHeld[key] = 1;
}

void IO_OnKeyUp(int32_t virtualKey, int32_t /*modifiers*/)
{
    int32_t key = IO_MapKey(virtualKey);
    if (!KeyInRange(key)) return;
    if (s_window.currentKey == key) {
        int32_t previous = s_window.previousCurrentKey;
        if (KeyInRange(previous) && previous != key && s_window.keyHeld[previous]) s_window.currentKey = previous;
        else s_window.currentKey = 0;
    }
    if (s_window.keyHeld[key]) {
        s_window.keyHeld[key] = 0;
        s_window.keyReleased[key] = 1;
    }
}

void IO_OnChar(uint32_t code)
{
    s_window.lastChar = static_cast<int32_t>(code);
    int32_t& length = s_frame.keyboardStringLength;
    if (length < 0 || length >= kKeyboardStringCapacity) length = 0;
    if (length >= kKeyboardStringCapacity - 2) {
        s_window.keyboardString[0] = s_window.keyboardString[length - 1];
        length = 1;
    }
    if (code == 8) {
        if (length > 0) --length;
    } else if (code >= 32) {
        s_window.keyboardString[length++] = code;
    }
    s_window.keyboardString[length] = 0;
}

int32_t IO_OnMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (!ButtonInRange(button)) return -1;
    s_window.lastButton = s_window.currentButton = button;
    if (!s_window.mouseHeld[button - 1]) s_window.mousePressed[button - 1] = 1;
    s_window.mouseHeld[button - 1] = 1;
    if (button != 1) return -1;
    for (int i = 0; i < kInputTouchSlots; ++i) {
        if (s_slots[i].state >= 0) {
            s_slots[i].x = x;
            s_slots[i].y = y;
            s_slots[i].state = kTouchSlotInUse;
            s_slots[i].buttonWord |= 1;
            return i;
        }
    }
    return -1;
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (!ButtonInRange(button)) return;
    s_window.currentButton = 0;
    s_window.mouseHeld[button - 1] = 0;
    // A press the frame has not seen yet stays marked: a click that starts
    // and ends within one step still reaches the game as pressed, then
    // released.
    s_window.mouseReleased[button - 1] = 1;
    if (button != 1) return;
    for (int i = 0; i < kInputTouchSlots; ++i) {
        if (s_slots[i].state < 0) {
            s_slots[i].x = x;
            s_slots[i].y = y;
            s_slots[i].state = 0;
            s_slots[i].buttonWord = 0;
            return;
        }
    }
}

bool IO_OnWheelUp(int32_t, int32_t, int32_t)
{
    s_window.wheelUp = 1;
    return true;
}

bool IO_OnWheelDown(int32_t, int32_t, int32_t)
{
    s_window.wheelDown = 1;
    return true;
}

void IO_SetWindowMouse(int32_t x, int32_t y)
{
    s_window.mouseX = x;
    s_window.mouseY = y;
}

void IO_SetWindowWheel(float horizontal, float vertical)
{
    s_window.wheelX = horizontal;
    s_window.wheelY = vertical;
}

void IO_UpdateKeyboardMouse()
{
    if (s_window.reload) {
        s_window.lastChar = s_frame.lastChar;
        std::memcpy(s_window.keyboardString, s_frame.keyboardString, sizeof s_window.keyboardString);
        s_window.lastKey = s_frame.lastKey;
        s_window.currentKey = s_frame.currentKey;
        std::memcpy(s_window.keyHeld, s_frame.keyHeld, sizeof s_window.keyHeld);
        s_window.lastButton = s_frame.lastButton[0];
        s_window.currentButton = s_frame.currentButton[0];
        for (int b = 0; b < kInputMouseButtons; ++b) s_window.mouseHeld[b] = s_frame.mouseHeld[b];
        s_window.reload = false;
    }
    // The two Shift sides come from the system; the window only ever sees
    // the generic Shift key.
    for (int32_t side : {0xA0, 0xA1}) {
        bool down = SystemKeyDown(side) && s_window.keyHeld[0x10] != 0;
        if (down != (s_window.keyHeld[side] != 0)) {
            if (down) s_window.keyPressed[side] = 1;
            else s_window.keyReleased[side] = 1;
            s_window.keyHeld[side] = down ? 1 : 0;
        }
    }
    s_frame.lastChar = s_window.lastChar;
    std::memcpy(s_frame.keyboardString, s_window.keyboardString, sizeof s_frame.keyboardString);
    s_frame.lastKey = s_window.lastKey;
    s_frame.currentKey = s_window.currentKey;
    std::memcpy(s_frame.keyHeld, s_window.keyHeld, sizeof s_frame.keyHeld);
    uint8_t anyPressed = 0, anyReleased = 0, anyHeld = 0;
    for (int k = 0; k < kInputKeyCount; ++k) {
        s_frame.keyPressed[k] |= s_window.keyPressed[k];
        s_frame.keyReleased[k] |= s_window.keyReleased[k];
        anyPressed |= s_frame.keyPressed[k];
        anyReleased |= s_frame.keyReleased[k];
        anyHeld |= s_frame.keyHeld[k];
    }
    s_frame.anyKeyPressed = anyPressed;
    s_frame.anyKeyReleased = anyReleased;
    s_frame.anyKeyHeld = anyHeld;
    s_frame.lastButton[0] = s_window.lastButton;
    s_frame.currentButton[0] = s_window.currentButton;

    // The cursor goes to the first pointer slot in use, else to device 0.
    int32_t x = s_window.mouseX, y = s_window.mouseY;
    s_frame.mouseX = x;
    s_frame.mouseY = y;
    int device = 0;
    for (int i = 0; i < kInputTouchSlots; ++i) {
        if (s_slots[i].state < 0) {
            device = i;
            s_slots[i].state = kTouchSlotMoved;
            break;
        }
    }
    s_frame.deviceX[device] = x;
    s_frame.deviceY[device] = y;
    for (int b = 1; b <= kInputMouseButtons; ++b) {
        int index = MouseIndex(device, b);
        s_frame.mouseHeld[index] = s_window.mouseHeld[b - 1];
        s_frame.mousePressed[index] |= s_window.mousePressed[b - 1];
        s_frame.mouseReleased[index] |= s_window.mouseReleased[b - 1];
    }
    s_frame.wheelUp[device] |= s_window.wheelUp;
    s_frame.wheelDown[device] |= s_window.wheelDown;
    if (s_window.wheelUp || s_window.wheelDown) {
        s_frame.wheelX[device] = s_window.wheelX;
        s_frame.wheelY[device] = s_window.wheelY;
    }
    ApplyButtonWords();

    std::memset(s_window.keyPressed, 0, sizeof s_window.keyPressed);
    std::memset(s_window.keyReleased, 0, sizeof s_window.keyReleased);
    std::memset(s_window.mousePressed, 0, sizeof s_window.mousePressed);
    std::memset(s_window.mouseReleased, 0, sizeof s_window.mouseReleased);
    s_window.wheelUp = s_window.wheelDown = 0;
}

// ---------------------------------------------------------------- accessors

bool IO_KeyIsDown(int32_t key) { return KeyInRange(key) && s_frame.keyHeld[key] != 0; }
bool IO_KeyWasPressed(int32_t key) { return KeyInRange(key) && s_frame.keyPressed[key] != 0; }
bool IO_KeyWasReleased(int32_t key) { return KeyInRange(key) && s_frame.keyReleased[key] != 0; }

int32_t IO_GetKey() { return s_frame.currentKey; }

void IO_SetKey(int32_t value)
{
    s_frame.currentKey = value;
    s_window.currentKey = value;
    s_window.lastKey = 0;
}

int32_t IO_GetLastKey() { return s_frame.lastKey; }

void IO_SetLastKey(int32_t value)
{
    if (value > 255) return;
    s_frame.lastKey = value;
    s_window.lastKey = value;
}

int32_t IO_GetLastChar() { return s_frame.lastChar; }

void IO_SetLastChar(int32_t value)
{
    int32_t stored = static_cast<int8_t>(value & 0xFF);
    s_frame.lastChar = stored;
    s_window.lastChar = stored;
}

const char* IO_GetKeyboardString()
{
    s_keyboardStringUtf8.clear();
    int32_t length = s_frame.keyboardStringLength;
    for (int32_t i = 0; i < length && i < kKeyboardStringCapacity - 1 && s_frame.keyboardString[i] != 0; ++i) {
        const uint32_t c = s_frame.keyboardString[i];
        s_keyboardStringUtf8 += String_FromCodePoint(c > 0x10FFFF ? 0xFFFD : c);
    }
    return s_keyboardStringUtf8.c_str();
}

void IO_SetKeyboardString(const char* utf8)
{
    int32_t length = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p != 0 && length < kKeyboardStringCapacity - 1) s_frame.keyboardString[length++] = Utf8_DecodeNext(p);
    s_frame.keyboardString[length] = 0;
    s_frame.keyboardStringLength = length;
    std::memcpy(s_window.keyboardString, s_frame.keyboardString, sizeof s_window.keyboardString);
}

int32_t IO_MapKey(int32_t key) { return KeyInRange(key) ? s_frame.keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (KeyInRange(key)) s_frame.keyMap[key] = value;
}

bool IO_Mouse_ButtonDown(int32_t button, int32_t device)
{
    return ButtonInRange(button) && DeviceInRange(device) && s_frame.mouseHeld[MouseIndex(device, button)] != 0;
}

bool IO_Mouse_ButtonPressed(int32_t button, int32_t device)
{
    return ButtonInRange(button) && DeviceInRange(device) && s_frame.mousePressed[MouseIndex(device, button)] != 0;
}

bool IO_Mouse_ButtonReleased(int32_t button, int32_t device)
{
    return ButtonInRange(button) && DeviceInRange(device) && s_frame.mouseReleased[MouseIndex(device, button)] != 0;
}

int32_t IO_GetMouseButton(int32_t device) { return DeviceInRange(device) ? s_frame.currentButton[device] : 0; }

void IO_SetMouseButton(int32_t device, int32_t value)
{
    if (!DeviceInRange(device) || !ButtonInRange(value)) return;
    s_frame.currentButton[device] = value;
    if (device == 0) s_window.currentButton = value;
}

int32_t IO_GetLastButton(int32_t device) { return DeviceInRange(device) ? s_frame.lastButton[device] : 0; }

void IO_SetLastButton(int32_t device, int32_t value)
{
    if (!DeviceInRange(device) || !ButtonInRange(value)) return;
    s_frame.lastButton[device] = value;
    if (device == 0) s_window.lastButton = value;
}

bool IO_WheelUp(int32_t device) { return DeviceInRange(device) && s_frame.wheelUp[device] != 0; }
bool IO_WheelDown(int32_t device) { return DeviceInRange(device) && s_frame.wheelDown[device] != 0; }
float IO_GetWheelX(int32_t device) { return DeviceInRange(device) ? s_frame.wheelX[device] : 0.0f; }
float IO_GetWheelY(int32_t device) { return DeviceInRange(device) ? s_frame.wheelY[device] : 0.0f; }

void IO_ClearKey(int32_t key)
{
    if (!KeyInRange(key)) return;
    s_frame.keyHeld[key] = s_frame.keyPressed[key] = s_frame.keyReleased[key] = 0;
    s_window.keyHeld[key] = s_window.keyPressed[key] = s_window.keyReleased[key] = 0;
}

void IO_ClearKeyboard() { ClearKeyboardState(); }

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!ButtonInRange(button) || !DeviceInRange(device)) return;
    int index = MouseIndex(device, button);
    s_frame.mouseHeld[index] = s_frame.mousePressed[index] = s_frame.mouseReleased[index] = 0;
    if (device == 0)
        s_window.mouseHeld[button - 1] = s_window.mousePressed[button - 1] = s_window.mouseReleased[button - 1] = 0;
    uint32_t& word = s_slots[device].buttonWord;
    word = (word & ~(1u << (button - 1))) | kButtonWordChanged;
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!DeviceInRange(device)) return;
    s_frame.currentButton[device] = s_frame.lastButton[device] = 0;
    for (int b = 1; b <= kInputMouseButtons; ++b) {
        int index = MouseIndex(device, b);
        s_frame.mouseHeld[index] = s_frame.mousePressed[index] = s_frame.mouseReleased[index] = 0;
    }
    s_frame.wheelUp[device] = s_frame.wheelDown[device] = 0;
    s_slots[device].buttonWord = 0;
    s_previousButtonWord[device] = 0;
    if (device == 0) {
        s_window.currentButton = s_window.lastButton = 0;
        std::memset(s_window.mouseHeld, 0, sizeof s_window.mouseHeld);
        std::memset(s_window.mousePressed, 0, sizeof s_window.mousePressed);
        std::memset(s_window.mouseReleased, 0, sizeof s_window.mouseReleased);
        s_window.wheelUp = s_window.wheelDown = 0;
    }
}

void IO_ClearInputState()
{
    s_frame.keyboardStringLength = 0;
    s_frame.keyboardString[0] = 0;
    s_window.keyboardString[0] = 0;
    ClearKeyboardState();
    IO_ClearMouseDevice(0);
}

namespace {
bool CheckDeviceButton(const uint8_t* bytes, int32_t device, int32_t button)
{
    if (!DeviceInRange(device)) return false;
    bool any = false;
    for (int b = 1; b <= kInputMouseButtons; ++b) any |= bytes[MouseIndex(device, b)] != 0;
    if (button == 0) return !any;
    if (button == -1) return any;
    if (!ButtonInRange(button)) return false;
    return bytes[MouseIndex(device, button)] != 0;
}
}  // namespace

bool Mouse_CheckButton(int32_t device, int32_t button) { return CheckDeviceButton(s_frame.mouseHeld, device, button); }
bool Mouse_CheckButtonPressed(int32_t device, int32_t button)
{
    return CheckDeviceButton(s_frame.mousePressed, device, button);
}
bool Mouse_CheckButtonReleased(int32_t device, int32_t button)
{
    return CheckDeviceButton(s_frame.mouseReleased, device, button);
}

// ---------------------------------------------------------------- room mapping

float* GR_ScreenToRoomMatrix() { return s_screenToRoom; }

float Point_ScreenToRoomX(float x, float y)
{
    const float* r = s_screenToRoom;
    return x * r[0] + y * r[4] + r[12];
}

float Point_ScreenToRoomY(float x, float y)
{
    const float* r = s_screenToRoom;
    return x * r[1] + y * r[5] + r[13];
}

namespace {

int32_t HalfDown(int32_t size) { return size >= 0 ? size / 2 : -((1 - size) / 2); }

}  // namespace

float Point_WorldToScreenX(float x, float y)
{
    const float* m = GR_Matrix_GetPtr(0);
    return x * m[0] + y * m[4] + m[12] + static_cast<float>(HalfDown(Display_Device().backBufferWidth));
}

float Point_WorldToScreenY(float x, float y)
{
    const float* m = GR_Matrix_GetPtr(0);
    return x * m[1] + y * m[5] + m[13] + static_cast<float>(HalfDown(Display_Device().backBufferHeight));
}

float Mouse_GetRoomX(int32_t device)
{
    if (!DeviceInRange(device)) return 0.0f;
    const auto x = static_cast<float>(s_frame.deviceX[device]);
    if (Room_Current() == nullptr) return x;
    float rx = 0, ry = 0;
    View_WindowToRoom(x, static_cast<float>(s_frame.deviceY[device]), &rx, &ry, true);
    return rx;
}

float Mouse_GetRoomY(int32_t device)
{
    if (!DeviceInRange(device)) return 0.0f;
    const auto y = static_cast<float>(s_frame.deviceY[device]);
    if (Room_Current() == nullptr) return y;
    float rx = 0, ry = 0;
    View_WindowToRoom(static_cast<float>(s_frame.deviceX[device]), y, &rx, &ry, true);
    return ry;
}

void Mouse_SetLocked(bool locked)
{
    if (s_frame.mouseLocked == locked) return;
    s_frame.mouseLocked = locked;
    s_frame.mouseLockSkipFrames = kMouseLockSettleFrames;
}

bool Mouse_IsLocked() { return s_frame.mouseLocked; }

// ---------------------------------------------------------------- frame cycle

void IO_Init()
{
    for (IOTouchSlot& slot : s_slots) slot = IOTouchSlot{};
    for (PointerSlot& slot : s_framePointers) slot = PointerSlot{};
    std::memset(s_previousButtonWord, 0, sizeof s_previousButtonWord);
    Runner_SetIOClearRoutine(&IO_ClearInputState);
    IO_ClearInputState();
    for (int k = 0; k < kInputKeyCount; ++k) s_frame.keyMap[k] = k;
    const RunnerOptions& options = Runner_Options();
    if (options.playback && !options.playbackFile.empty()) IO_OpenRecordFile(options.playbackFile.c_str(), true);
    else if (options.recording && !options.recordFile.empty()) IO_OpenRecordFile(options.recordFile.c_str(), false);
    VirtualKeys_Create();
}

bool IO_OpenRecordFile(const char* path, bool playback)
{
    IO_CloseRecordFile();
    if (path == nullptr || *path == 0) return false;
    bool notRegular = false;
    s_recordFile = PlatformFile_OpenRegular(path, playback ? "rb" : "wb", &notRegular);
    if (s_recordFile == nullptr) {
        g_pErrorConsole->Output(notRegular ? "Unable to open input %s file %s: not a regular file\n"
                                           : "Unable to open input %s file %s\n",
                                playback ? "playback" : "record", path);
        return false;
    }
    std::setvbuf(s_recordFile, nullptr, _IONBF, 0);
    s_filePlayback = playback;
    s_fileRecording = !playback;
    return true;
}

void IO_CloseRecordFile()
{
    if (s_recordFile) std::fclose(s_recordFile);
    s_recordFile = nullptr;
    s_filePlayback = s_fileRecording = false;
}

void IO_WriteFrameRecord(const IOFrameState& state, uint8_t* record)
{
    uint8_t* p = record;
    PutLE32(p, static_cast<uint32_t>(state.lastChar));
    for (uint32_t c : state.keyboardString) PutLE32(p, c);
    PutLE32(p, static_cast<uint32_t>(state.currentKey));
    PutLE32(p, static_cast<uint32_t>(state.lastKey));
    std::memcpy(p, state.keyHeld, kInputKeyCount), p += kInputKeyCount;
    std::memcpy(p, state.keyReleased, kInputKeyCount), p += kInputKeyCount;
    std::memcpy(p, state.keyPressed, kInputKeyCount), p += kInputKeyCount;
    for (int32_t b : state.currentButton) PutLE32(p, static_cast<uint32_t>(b));
    for (int32_t b : state.lastButton) PutLE32(p, static_cast<uint32_t>(b));
    std::memcpy(p, state.mouseHeld, sizeof state.mouseHeld), p += sizeof state.mouseHeld;
    std::memcpy(p, state.mouseReleased, sizeof state.mouseReleased), p += sizeof state.mouseReleased;
    std::memcpy(p, state.mousePressed, sizeof state.mousePressed), p += sizeof state.mousePressed;
    std::memcpy(p, state.wheelUp, sizeof state.wheelUp), p += sizeof state.wheelUp;
    std::memcpy(p, state.wheelDown, sizeof state.wheelDown), p += sizeof state.wheelDown;
    PutLE32(p, static_cast<uint32_t>(state.mouseX));
    PutLE32(p, static_cast<uint32_t>(state.mouseY));
}

void IO_ReadFrameRecord(const uint8_t* record, IOFrameState* state)
{
    const uint8_t* p = record;
    state->lastChar = static_cast<int32_t>(GetLE32(p));
    int32_t length = -1;
    for (int i = 0; i < kKeyboardStringCapacity; ++i) {
        state->keyboardString[i] = GetLE32(p);
        if (length < 0 && state->keyboardString[i] == 0) length = i;
    }
    // A record's string always ends within its 1025 code points.
    state->keyboardString[kKeyboardStringCapacity - 1] = 0;
    state->keyboardStringLength = length < 0 ? kKeyboardStringCapacity - 1 : length;
    state->currentKey = static_cast<int32_t>(GetLE32(p));
    state->lastKey = static_cast<int32_t>(GetLE32(p));
    std::memcpy(state->keyHeld, p, kInputKeyCount), p += kInputKeyCount;
    std::memcpy(state->keyReleased, p, kInputKeyCount), p += kInputKeyCount;
    std::memcpy(state->keyPressed, p, kInputKeyCount), p += kInputKeyCount;
    for (int32_t& b : state->currentButton) b = static_cast<int32_t>(GetLE32(p));
    for (int32_t& b : state->lastButton) b = static_cast<int32_t>(GetLE32(p));
    std::memcpy(state->mouseHeld, p, sizeof state->mouseHeld), p += sizeof state->mouseHeld;
    std::memcpy(state->mouseReleased, p, sizeof state->mouseReleased), p += sizeof state->mouseReleased;
    std::memcpy(state->mousePressed, p, sizeof state->mousePressed), p += sizeof state->mousePressed;
    std::memcpy(state->wheelUp, p, sizeof state->wheelUp), p += sizeof state->wheelUp;
    std::memcpy(state->wheelDown, p, sizeof state->wheelDown), p += sizeof state->wheelDown;
    state->mouseX = static_cast<int32_t>(GetLE32(p));
    state->mouseY = static_cast<int32_t>(GetLE32(p));
    uint8_t anyPressed = 0, anyReleased = 0, anyHeld = 0;
    for (int k = 0; k < kInputKeyCount; ++k) {
        anyPressed |= state->keyPressed[k];
        anyReleased |= state->keyReleased[k];
        anyHeld |= state->keyHeld[k];
    }
    state->anyKeyPressed = anyPressed;
    state->anyKeyReleased = anyReleased;
    state->anyKeyHeld = anyHeld;
}

namespace {

// The frame's mouse movement. A locked mouse is measured from the client
// centre and put back there, so it never runs into the window's edge.
void UpdateMouseDelta()
{
    if (s_frame.mouseLocked) {
        const WindowProcState& window = Window_ProcState();
        const int32_t centreX = window.clientWidth / 2;
        const int32_t centreY = window.clientHeight / 2;
        if (s_frame.mouseLockSkipFrames > 0) {
            --s_frame.mouseLockSkipFrames;
            s_frame.mouseDeltaX = s_frame.mouseDeltaY = 0;
        } else {
            s_frame.mouseDeltaX = s_frame.mouseX - centreX;
            s_frame.mouseDeltaY = s_frame.mouseY - centreY;
        }
        Window_SetCursorPos(centreX, centreY);
    } else {
        s_frame.mouseDeltaX = s_frame.mouseX - s_frame.previousMouseX;
        s_frame.mouseDeltaY = s_frame.mouseY - s_frame.previousMouseY;
    }
    s_frame.previousMouseX = s_frame.mouseX;
    s_frame.previousMouseY = s_frame.mouseY;
}

}  // namespace

void IO_Update()
{
    // The pointers as the window saw them up to now.
    std::memcpy(s_framePointers, Window_ProcState().pointers, sizeof s_framePointers);
    ++s_frame.frameCounter;
    std::memset(s_frame.keyPressed, 0, sizeof s_frame.keyPressed);
    std::memset(s_frame.keyReleased, 0, sizeof s_frame.keyReleased);
    std::memset(s_frame.mousePressed, 0, sizeof s_frame.mousePressed);
    std::memset(s_frame.mouseReleased, 0, sizeof s_frame.mouseReleased);
    std::memset(s_frame.wheelUp, 0, sizeof s_frame.wheelUp);
    std::memset(s_frame.wheelDown, 0, sizeof s_frame.wheelDown);
    s_frame.anyKeyPressed = s_frame.anyKeyReleased = 0;

    if (s_filePlayback && s_recordFile && !std::feof(s_recordFile)) {
        uint8_t record[kInputFrameRecordSize];
        if (std::fread(record, 1, sizeof record, s_recordFile) == sizeof record) {
            IO_ReadFrameRecord(record, &s_frame);
            // What the window side holds next is built on the replayed state.
            s_window.reload = true;
            return;
        }
    }
    IO_UpdateKeyboardMouse();
    UpdateMouseDelta();
    XInput_Update();
    VirtualKeys_Update();
    if (InputRecorder_Get().recording) InputRecorder_RecordFrame();
    else if (InputRecorder_Get().playing) InputRecorder_PlayFrame();

    if (s_fileRecording && s_recordFile) {
        uint8_t record[kInputFrameRecordSize];
        IO_WriteFrameRecord(s_frame, record);
        std::fwrite(record, 1, sizeof record, s_recordFile);
        std::fflush(s_recordFile);
    }
}

void IO_Free()
{
    XInput_Free();
    IO_CloseRecordFile();
    VirtualKeys_Destroy();
    InputRecorder_Reset();
}
