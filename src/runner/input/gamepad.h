// The gamepad devices scripts see. The first four are always the controller
// slots of the platform's gamepad layer; later devices (joysticks) attach
// behind them. Each slot device has 16 buttons and 4 axes: button i is bit i
// of the slot's button word, except 10 and 11, the left and right trigger;
// axes 0..3 are left x, left y, right x, right y. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IGamepadSlots;

class CGamepad {
public:
    CGamepad(int buttonCount, int axisCount);

    // The current values become the previous ones, then the new ones are kept.
    void UpdateState(const float* buttons, const float* axes);
    float Button(int index) const;
    float PreviousButton(int index) const;
    float Axis(int index) const;
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    int AxisCount() const { return static_cast<int>(m_axes.size()); }

    bool connected = false;
    std::string description;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;

private:
    std::vector<float> m_buttons, m_previousButtons, m_axes, m_previousAxes;
};

int32_t Gamepad_GetCount();
// Null for an index out of range.
CGamepad* Gamepad_Get(int32_t index);
// The "gamepad discovered" / "gamepad lost" notices go through here; the
// default does nothing.
using GamepadConnectionHandler = void (*)(int32_t index, bool connected);
void Gamepad_SetConnectionHandler(GamepadConnectionHandler handler);
// The handler the start-up installs: the system async event "gamepad
// discovered" or "gamepad lost" with "event_type" and "pad_index".
void Gamepad_PostConnectionEvent(int32_t index, bool connected);
// Posts "gamepad discovered" again for every connected gamepad (a restarted
// game hears of the pads it already has).
void Gamepad_PostConnected();

// The slot backend the XInput_* routines read; null restores the SDL one
// (made on first use). The caller keeps ownership of what it installs.
void XInput_SetBackend(IGamepadSlots* backend);
// At start-up: opens the backend, then XInput_Init with no further devices.
void XInput_Load();
bool XInput_IsLoaded();
void XInput_Init(int32_t extraDevices);
// On a device-change message: probes the four slots again.
void XInput_Enumerate();
// Once per frame: polls the connected slots.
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
