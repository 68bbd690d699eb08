// Keyboard and mouse input in two copies. The window side is written by the
// window procedure whenever a message arrives (the IO_On* handlers); once per
// frame IO_Update hands it over to the frame side, which is what scripts and
// the event phases read, so they see one consistent state for the frame.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int kInputKeyCount = 256;
constexpr int kInputMouseDevices = 10;
constexpr int kInputMouseButtons = 5;
constexpr int kKeyboardStringCapacity = 1025;  // 1024 characters and a terminating 0
constexpr int kInputTouchSlots = 10;
// Size of one frame record of the "-record" / "-playback" files.
constexpr int kInputFrameRecordSize = 5138;

struct IOFrameState {
    int32_t lastChar = 0;
    uint32_t keyboardString[kKeyboardStringCapacity] = {};
    int32_t currentKey = 0;
    int32_t lastKey = 0;
    uint8_t keyHeld[kInputKeyCount] = {};
    uint8_t keyReleased[kInputKeyCount] = {};
    uint8_t keyPressed[kInputKeyCount] = {};
    int32_t currentButton[kInputMouseDevices] = {};
    int32_t lastButton[kInputMouseDevices] = {};
    // Indexed device * 5 + button - 1.
    uint8_t mouseHeld[kInputMouseDevices * kInputMouseButtons] = {};
    uint8_t mouseReleased[kInputMouseDevices * kInputMouseButtons] = {};
    uint8_t mousePressed[kInputMouseDevices * kInputMouseButtons] = {};
    uint8_t wheelUp[kInputMouseDevices] = {};
    uint8_t wheelDown[kInputMouseDevices] = {};
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // Not part of a frame record.
    int32_t keyboardStringLength = 0;
    uint8_t anyKeyPressed = 0;
    uint8_t anyKeyReleased = 0;
    uint8_t anyKeyHeld = 0;
    float wheelX[kInputMouseDevices] = {};
    float wheelY[kInputMouseDevices] = {};
    int32_t deviceX[kInputMouseDevices] = {};
    int32_t deviceY[kInputMouseDevices] = {};
    int32_t previousMouseX = 0;
    int32_t previousMouseY = 0;
    int32_t mouseDeltaX = 0;
    int32_t mouseDeltaY = 0;
    // While locked the cursor is put back at the client centre every frame;
    // for the first frames after locking the delta reads 0 so that the jump
    // to the centre is not taken for a movement.
    bool mouseLocked = false;
    int32_t mouseLockSkipFrames = 0;
    uint32_t frameCounter = 0;
    int32_t keyMap[kInputKeyCount] = {};
};

// Window-side copy.
struct IOWindowState {
    uint8_t keyHeld[kInputKeyCount] = {};
    uint8_t keyPressed[kInputKeyCount] = {};
    uint8_t keyReleased[kInputKeyCount] = {};
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    int32_t previousCurrentKey = 0;
    int32_t lastChar = 0;
    uint32_t keyboardString[kKeyboardStringCapacity] = {};
    int32_t lastButton = 0;
    int32_t currentButton = 0;
    uint8_t mouseHeld[kInputMouseButtons] = {};
    uint8_t mousePressed[kInputMouseButtons] = {};
    uint8_t mouseReleased[kInputMouseButtons] = {};
    uint8_t wheelUp = 0;
    uint8_t wheelDown = 0;
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    bool reload = false;
};

// A touch or mouse pointer slot, one per device. A negative state is in use.
struct IOTouchSlot {
    int32_t state = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttonWord = 0;  // bit 0 down, bit 29 change marker
};

constexpr int32_t kTouchSlotInUse = static_cast<int32_t>(0x80000003u);
constexpr int32_t kTouchSlotMoved = static_cast<int32_t>(0x80000002u);
constexpr uint32_t kButtonWordChanged = 1u << 29;

struct PointerSlot;

IOFrameState& IO_FrameState();
IOWindowState& IO_WindowState();
IOTouchSlot* IO_TouchSlots();
// The frame's copy of the window's pointer slots (kPointerSlotCount of
// them), taken whole at the start of every IO_Update; the virtual keys mark
// the ones they have looked at in this copy, never in the window's.
PointerSlot* IO_FramePointers();

// Window-side handlers, called by the window procedure.
void IO_OnKeyDown(int32_t virtualKey, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t virtualKey, int32_t modifiers);
void IO_OnChar(uint32_t code);
// Returns the touch slot that button 1 took (-1 for other buttons or none free).
int32_t IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
bool IO_OnWheelUp(int32_t modifiers, int32_t x, int32_t y);
bool IO_OnWheelDown(int32_t modifiers, int32_t x, int32_t y);
// The last position and wheel amounts the window reported.
void IO_SetWindowMouse(int32_t x, int32_t y);
void IO_SetWindowWheel(float horizontal, float vertical);
// The per-frame hand-over from the window side to the frame side.
void IO_UpdateKeyboardMouse();

// Where the hand-over asks whether a key is down at the system level (the
// two Shift sides). Null restores the window layer's live state.
using IOSystemKeyQuery = bool (*)(int32_t virtualKey);
void IO_SetSystemKeyQuery(IOSystemKeyQuery query);

// Frame-side accessors; out-of-range arguments read 0 and change nothing.
bool IO_KeyIsDown(int32_t key);
bool IO_KeyWasPressed(int32_t key);
bool IO_KeyWasReleased(int32_t key);
int32_t IO_GetKey();
void IO_SetKey(int32_t value);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t value);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t value);
// UTF-8 in a buffer that lives until the next call.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
bool IO_Mouse_ButtonDown(int32_t button, int32_t device);
bool IO_Mouse_ButtonPressed(int32_t button, int32_t device);
bool IO_Mouse_ButtonReleased(int32_t button, int32_t device);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t device, int32_t value);
int32_t IO_GetLastButton(int32_t device);
void IO_SetLastButton(int32_t device, int32_t value);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
float IO_GetWheelX(int32_t device);
float IO_GetWheelY(int32_t device);
void IO_ClearKey(int32_t key);
void IO_ClearKeyboard();
void IO_ClearMouseButton(int32_t button, int32_t device);
void IO_ClearMouseDevice(int32_t device);
// Empties the keyboard string and clears all keyboard state and mouse
// device 0, both copies. IO_Init installs it as the routine behind IO_Clear
// (io_clear, modal dialogs, runtime errors, room changes).
void IO_ClearInputState();

// The device button test shared by the mouse built-ins: button 1..5 that
// button, 0 none of them, -1 any of them, anything else false. `which` is
// 0 held, 1 pressed, 2 released.
bool Mouse_CheckButton(int32_t device, int32_t button);
bool Mouse_CheckButtonPressed(int32_t device, int32_t button);
bool Mouse_CheckButtonReleased(int32_t device, int32_t button);

// The stored window-to-room matrix, 16 floats row by row (element i * 4 + j
// is row i, column j). The view set-up of the draw phase keeps it up to
// date; until something stores one it is the identity, so window points are
// room points.
float* GR_ScreenToRoomMatrix();
// A window point through that matrix.
float Point_ScreenToRoomX(float x, float y);
float Point_ScreenToRoomY(float x, float y);
// A room point through the stored view matrix, moved by half the back
// buffer (whole halves, rounded down) so that the view centre is the
// buffer's centre.
float Point_WorldToScreenX(float x, float y);
float Point_WorldToScreenY(float x, float y);
// The position of mouse device 0..9 in room coordinates: the window
// position without a current room, else the window position through the
// view under it (View_WindowToRoom). 0 for any other device.
float Mouse_GetRoomX(int32_t device);
float Mouse_GetRoomY(int32_t device);

// Locking the mouse to the window; a change restarts the frames for which
// the delta reads 0.
constexpr int32_t kMouseLockSettleFrames = 10;
void Mouse_SetLocked(bool locked);
bool Mouse_IsLocked();

// Start-up step "IO Init": clears both copies, resets the key map, opens
// the "-record" or "-playback" file of the command line and makes the
// virtual-key table.
void IO_Init();
// Once per frame, in the frame's input phase.
void IO_Update();
// At shutdown: releases the gamepads, closes the record/playback file and
// frees the virtual-key table.
void IO_Free();
// Opens a frame-record file directly: playback reads, otherwise it records.
// False when the file cannot be opened (input then runs live).
bool IO_OpenRecordFile(const char* path, bool playback);
void IO_CloseRecordFile();

// One frame record in the file's byte order (little-endian), and back.
void IO_WriteFrameRecord(const IOFrameState& state, uint8_t* record);
void IO_ReadFrameRecord(const uint8_t* record, IOFrameState* state);
