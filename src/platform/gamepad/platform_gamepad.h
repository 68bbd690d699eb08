// Four controller slots in the shape the engine's gamepad backend reads:
// a 16-bit button word, two 8-bit triggers and four signed 16-bit stick
// values with up positive. SDL game controllers fill the slots in the order
// they are opened. The engine reads through IGamepadSlots so that tests put
// a fake in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GamepadSlotState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
};

// Button word bits.
enum : uint16_t {
    GAMEPAD_SLOT_DPAD_UP = 0x0001,
    GAMEPAD_SLOT_DPAD_DOWN = 0x0002,
    GAMEPAD_SLOT_DPAD_LEFT = 0x0004,
    GAMEPAD_SLOT_DPAD_RIGHT = 0x0008,
    GAMEPAD_SLOT_START = 0x0010,
    GAMEPAD_SLOT_BACK = 0x0020,
    GAMEPAD_SLOT_LEFT_THUMB = 0x0040,
    GAMEPAD_SLOT_RIGHT_THUMB = 0x0080,
    GAMEPAD_SLOT_LEFT_SHOULDER = 0x0100,
    GAMEPAD_SLOT_RIGHT_SHOULDER = 0x0200,
    GAMEPAD_SLOT_A = 0x1000,
    GAMEPAD_SLOT_B = 0x2000,
    GAMEPAD_SLOT_X = 0x4000,
    GAMEPAD_SLOT_Y = 0x8000,
};

constexpr int kGamepadSlotCount = 4;

class IGamepadSlots {
public:
    virtual ~IGamepadSlots() = default;
    // Whether the backend is available at all.
    virtual bool IsLoaded() = 0;
    // False when no controller is in the slot (or the slot is out of range).
    virtual bool GetState(int slot, GamepadSlotState* state) = 0;
    // The kind of controller: 1 a standard gamepad. False when unknown.
    virtual bool GetSubtype(int slot, int* subtype) = 0;
    // Motor speeds 0..65535.
    virtual void SetVibration(int slot, uint16_t left, uint16_t right) = 0;
    // Re-reads which controllers are attached.
    virtual void Refresh() = 0;
};

// The SDL backend; not loaded when SDL's controller subsystem cannot start.
IGamepadSlots* PlatformGamepad_CreateSDL();
void PlatformGamepad_Destroy(IGamepadSlots* slots);

// The lines of SDL's own game controller database, each ending in
// ",platform:Linux" when it names no platform.
std::vector<std::string> PlatformGamepad_BuiltinMappings();

// Joysticks that the controller slots above do not serve, read raw: the
// engine gives each one a device slot of its own behind the four slots.
struct JoystickDeviceInfo {
    int32_t id = -1;  // stays the same while the device is attached
    uint8_t guid[16] = {};
    std::string name;
    uint16_t vendor = 0;
    uint16_t product = 0;
    int32_t buttonCount = 0;
    int32_t axisCount = 0;
    int32_t hatCount = 0;
};

// One reading: axes in [-1, 1], buttons 0 or 1, hats as direction bits
// (1 up, 2 right, 4 down, 8 left).
struct JoystickReading {
    std::vector<float> axes;
    std::vector<float> buttons;
    std::vector<int32_t> hats;
};

class IJoystickDevices {
public:
    virtual ~IJoystickDevices() = default;
    virtual bool IsLoaded() = 0;
    // The attached joysticks not served by the controller slots, in the
    // system's order.
    virtual std::vector<JoystickDeviceInfo> Enumerate() = 0;
    // False when the device is gone or cannot be read.
    virtual bool Read(int32_t id, JoystickReading* reading) = 0;
    // Lets go of a device the engine no longer lists.
    virtual void Close(int32_t id) = 0;
};

IJoystickDevices* PlatformJoysticks_CreateSDL();
void PlatformJoysticks_Destroy(IJoystickDevices* devices);

// The first two joysticks the system lists, whatever serves them, as the
// legacy joystick interface reads them: x and y in 0..65535 (32768 at rest)
// and the first eight buttons as bits. False when there is no such joystick.
bool PlatformJoysticks_ReadLegacy(int32_t index, int32_t* x, int32_t* y, uint32_t* buttons);
// Lets go of what the legacy reads opened.
void PlatformJoysticks_CloseLegacy();

// A joystick that exists only in SDL, for driving the layer without a
// device: attached with the given counts (its joystick index, -1 when SDL
// refuses), then set input by input, and detached again.
int32_t PlatformJoysticks_AttachVirtual(int32_t axes, int32_t buttons, int32_t hats);
void PlatformJoysticks_SetVirtualAxis(int32_t index, int32_t axis, int16_t value);
void PlatformJoysticks_SetVirtualButton(int32_t index, int32_t button, bool down);
void PlatformJoysticks_SetVirtualHat(int32_t index, int32_t hat, uint8_t bits);
void PlatformJoysticks_DetachVirtual(int32_t index);
