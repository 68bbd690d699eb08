// The gamepad devices scripts see. Slots 0..3 are always the controller
// slots of the platform's gamepad layer (16 buttons, 4 axes: button i is bit
// i of the slot's button word, except 10 and 11, the left and right trigger;
// axes 0..3 are left x, left y, right x, right y). Slots 4..11 hold eight
// pooled records that the joystick layer (joystick_devices.h) binds to the
// other controllers; "-nodirectinput" leaves them out. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGamepadMapping;
class IGamepadSlots;

// Input codes of the button and axis reads: a raw index, or a raw axis with
// this bit read as a button (or, for axis reads, a button read as an axis).
constexpr int32_t kGamepadCodeAxis = 0x1000;
// With kGamepadCodeAxis: the negative half of the axis.
constexpr int32_t kGamepadCodeNegative = 0x2000;
// Axis reads: the value inverted.
constexpr int32_t kGamepadCodeInvert = 0x8000;

class CGamepad {
public:
    CGamepad(int buttonCount, int axisCount);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    // Reallocates the arrays whose count changes (new values 0).
    void Resize(int buttons, int axes);
    void ResizeWithHats(int buttons, int axes, int hats);
    // The current values become the previous ones, then the given ones (each
    // array when given) are copied in.
    void UpdateState(const float* buttons, const float* axes);
    void UpdateStateWithHats(const float* buttons, const float* axes, const int32_t* hats);
    // A change posts "gamepad discovered" or "gamepad lost" for the slot;
    // disconnected, every current and previous value is zeroed.
    void SetConnected(bool state);
    // Drops the mapping, keeps the GUID as 32 lowercase hexadecimal digits
    // and takes the database's mapping for it (a console note when none).
    void SetMappingByGuid(const uint8_t guid[16]);
    // Replaces the mapping (deleting one the device owns alone); the device
    // owns a mapping that is not in the database.
    void SetMapping(CGamepadMapping* mapping);
    const CGamepadMapping* Mapping() const { return m_mapping; }
    const std::string& Guid() const { return m_guid; }
    // At most 511 characters are kept.
    void SetDescription(const std::string& text);
    // The mapping's line, or "" without one.
    std::string GetMappingString() const;

    // Reads by input code (see above); out-of-range codes read as nothing.
    bool ButtonDown(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    float AxisValue(int32_t code) const;
    int32_t HatCount() const { return connected ? static_cast<int32_t>(m_hats.size()) : 0; }
    int32_t HatValue(int32_t index) const;

    // Raw values by index (0 outside the arrays).
    float Button(int index) const;
    float PreviousButton(int index) const;
    float Axis(int index) const;
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    int AxisCount() const { return static_cast<int>(m_axes.size()); }

    bool connected = false;
    std::string description;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;

private:
    // The half of a raw axis an axis-as-button code reads, from the current
    // or the previous values.
    float HalfAxis(int32_t code, bool previous) const;
    float ButtonRead(int32_t code, bool previous) const;

    std::vector<float> m_buttons, m_previousButtons, m_axes, m_previousAxes;
    std::vector<int32_t> m_hats, m_previousHats;
    CGamepadMapping* m_mapping = nullptr;
    std::string m_guid;
};

// The most characters a description keeps.
constexpr size_t kGamepadDescriptionMax = 511;

int32_t Gamepad_GetCount();
// Writes "Attempting to set gamepadcount to %d\n" to the main console and
// resizes the table, new slots empty.
void Gamepad_SetCount(int32_t count);
// Null for an index out of range or an empty slot.
CGamepad* Gamepad_Get(int32_t index);
// The slot a device is in; -1 when in none.
int32_t Gamepad_IndexOf(const CGamepad* pad);
// The "gamepad discovered" / "gamepad lost" notices go through here; the
// default does nothing.
using GamepadConnectionHandler = void (*)(int32_t index, bool connected);
void Gamepad_SetConnectionHandler(GamepadConnectionHandler handler);
// The handler the start-up installs: the system async event "gamepad
// discovered" or "gamepad lost" with "event_type" and "pad_index".
void Gamepad_PostConnectionEvent(int32_t index, bool connected);
// Posts "gamepad discovered" again for every connected gamepad (a restarted
// game hears of the pads it already has).
void Gamepad_PostDiscovered();

// The slot backend the XInput_* routines read; null restores the SDL one
// (made on first use). The caller keeps ownership of what it installs.
void XInput_SetBackend(IGamepadSlots* backend);
// At start-up: opens the backend, then XInput_Init with the eight joystick
// slots, or none under "-nodirectinput".
void XInput_Load();
bool XInput_IsLoaded();
// Sets up 4 + extraDevices slots: the four controller records, then (for
// extraDevices > 0) the joystick layer's pool, bound to the joysticks found.
void XInput_Init(int32_t extraDevices);
// On a device-change message: probes the four slots again.
void XInput_Enumerate();
// Once per frame: polls the joystick devices, then the connected slots.
void XInput_Update();
// At shutdown: deletes every device.
void XInput_Free();
// Logs the missing-backend warning once.
void XInput_WarnMissing();
// Whether gamepads are read at all: the data file's option bit 0x4 and the
// main window being the active one. Tests and the start-up set these.
void XInput_SetGamepadSupport(bool enabled);
void XInput_SetWindowActive(bool active);

int32_t Gamepad_MapButtonConstant(int32_t device, int32_t value);
int32_t Gamepad_MapAxisConstant(int32_t device, int32_t value);

// The description of a controller subtype.
const char* XInput_DescribeSubtype(int subtype);
