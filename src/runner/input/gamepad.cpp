#include "runner/input/gamepad.h"

#include <memory>

#include "data/containers/ds_map_index.h"
#include "net/async/async_events.h"
#include "platform/gamepad/platform_gamepad.h"
#include "runtime/console.h"

namespace {

constexpr int kSlotButtons = 16;
constexpr int kSlotAxes = 4;

std::vector<std::unique_ptr<CGamepad>> s_devices;
GamepadConnectionHandler s_connectionHandler = nullptr;
IGamepadSlots* s_backend = nullptr;
IGamepadSlots* s_sdlBackend = nullptr;
bool s_loaded = false;
bool s_warned = false;
bool s_gamepadSupport = true;
bool s_windowActive = true;

IGamepadSlots* Backend()
{
    if (s_backend) return s_backend;
    if (s_sdlBackend == nullptr) s_sdlBackend = PlatformGamepad_CreateSDL();
    return s_sdlBackend;
}

void SetConnected(int index, CGamepad& pad, bool connected)
{
    if (pad.connected == connected) return;
    pad.connected = connected;
    if (!connected) pad.description.clear();
    if (s_connectionHandler) s_connectionHandler(index, connected);
}

void Probe()
{
    if (!s_loaded || !s_gamepadSupport) return;
    IGamepadSlots* backend = Backend();
    backend->Refresh();
    for (int slot = 0; slot < kGamepadSlotCount && slot < static_cast<int>(s_devices.size()); ++slot) {
        CGamepad& pad = *s_devices[slot];
        GamepadSlotState state;
        if (!backend->GetState(slot, &state)) {
            SetConnected(slot, pad, false);
            continue;
        }
        if (!pad.connected) {
            SetConnected(slot, pad, true);
            int subtype = 0;
            if (backend->GetSubtype(slot, &subtype)) pad.description = XInput_DescribeSubtype(subtype);
        }
    }
}

}  // namespace

CGamepad::CGamepad(int buttonCount, int axisCount)
    : m_buttons(buttonCount, 0.0f), m_previousButtons(buttonCount, 0.0f), m_axes(axisCount, 0.0f),
      m_previousAxes(axisCount, 0.0f)
{
}

void CGamepad::UpdateState(const float* buttons, const float* axes)
{
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i] = buttons[i];
    for (size_t i = 0; i < m_axes.size(); ++i) m_axes[i] = axes[i];
}

float CGamepad::Button(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[index] : 0.0f;
}

float CGamepad::PreviousButton(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_previousButtons[index] : 0.0f;
}

float CGamepad::Axis(int index) const { return index >= 0 && index < AxisCount() ? m_axes[index] : 0.0f; }

int32_t Gamepad_GetCount() { return static_cast<int32_t>(s_devices.size()); }

CGamepad* Gamepad_Get(int32_t index)
{
    if (index < 0 || index >= Gamepad_GetCount()) return nullptr;
    return s_devices[index].get();
}

void Gamepad_SetConnectionHandler(GamepadConnectionHandler handler) { s_connectionHandler = handler; }

void Gamepad_PostConnectionEvent(int32_t index, bool connected)
{
    const int32_t map = DsMap_CreateWithValues(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost",
                                               "pad_index", static_cast<double>(index), nullptr);
    if (map >= 0) ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SYSTEM);
}

void Gamepad_PostConnected()
{
    if (s_connectionHandler == nullptr) return;
    for (int32_t index = 0; index < Gamepad_GetCount(); ++index)
        if (s_devices[index]->connected) s_connectionHandler(index, true);
}

void XInput_SetBackend(IGamepadSlots* backend)
{
    s_backend = backend;
    // The SDL backend is made only when the start-up loads it.
    s_loaded = backend != nullptr && backend->IsLoaded();
}

void XInput_Load()
{
    s_loaded = Backend()->IsLoaded();
    XInput_Init(0);
}

bool XInput_IsLoaded() { return s_loaded; }

void XInput_Init(int32_t extraDevices)
{
    s_devices.clear();
    for (int i = 0; i < kGamepadSlotCount; ++i) s_devices.push_back(std::make_unique<CGamepad>(kSlotButtons, kSlotAxes));
    // Joystick devices are attached behind the slots by their own layer.
    (void)extraDevices;
    Probe();
}

void XInput_Enumerate() { Probe(); }

void XInput_Update()
{
    if (!s_loaded || !s_gamepadSupport || !s_windowActive) return;
    IGamepadSlots* backend = Backend();
    for (int slot = 0; slot < kGamepadSlotCount && slot < static_cast<int>(s_devices.size()); ++slot) {
        CGamepad& pad = *s_devices[slot];
        if (!pad.connected) continue;
        GamepadSlotState state;
        if (!backend->GetState(slot, &state)) {
            SetConnected(slot, pad, false);
            continue;
        }
        float buttons[kSlotButtons];
        for (int i = 0; i < kSlotButtons; ++i) buttons[i] = (state.buttons >> i) & 1 ? 1.0f : 0.0f;
        buttons[10] = state.leftTrigger / 255.0f;
        buttons[11] = state.rightTrigger / 255.0f;
        auto stick = [](int16_t v) { return static_cast<float>(((v + 32768.0) / 65535.0 - 0.5) * 2.0); };
        float axes[kSlotAxes] = {stick(state.leftX), stick(state.leftY), stick(state.rightX), stick(state.rightY)};
        pad.UpdateState(buttons, axes);
        auto speed = [](float strength) {
            if (!(strength > 0.0f)) return uint16_t{0};
            if (strength >= 1.0f) return uint16_t{65535};
            return static_cast<uint16_t>(strength * 65535.0f);
        };
        backend->SetVibration(slot, speed(pad.vibrationLeft), speed(pad.vibrationRight));
    }
}

void XInput_Free()
{
    s_devices.clear();
    if (s_sdlBackend) {
        PlatformGamepad_Destroy(s_sdlBackend);
        s_sdlBackend = nullptr;
    }
    if (s_backend == nullptr) s_loaded = false;
    // The next load, after a relaunch, reports a missing backend again.
    s_warned = false;
}

void XInput_WarnMissing()
{
    if (s_loaded || s_warned) return;
    s_warned = true;
    g_pErrorConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

void XInput_SetGamepadSupport(bool enabled) { s_gamepadSupport = enabled; }
void XInput_SetWindowActive(bool active) { s_windowActive = active; }

int32_t Gamepad_MapButtonConstant(int32_t device, int32_t value)
{
    if (value < 32768) return value;
    if (device >= 0 && device < kGamepadSlotCount) {
        static const int8_t kSlotButtonsByConstant[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
        if (value >= 32769 && value <= 32784) return kSlotButtonsByConstant[value - 32769];
        return -1;
    }
    if (value >= 32769 && value <= 32784) return value - 32769;
    if (value >= 32799 && value <= 32810) return value - 32799 + 16;
    return value;
}

int32_t Gamepad_MapAxisConstant(int32_t device, int32_t value)
{
    if (value < 32768) return value;
    if (device >= 0 && device < kGamepadSlotCount) {
        switch (value) {
        case 32785: return 0;
        case 32786: return 0x8001;
        case 32787: return 2;
        case 32788: return 0x8003;
        default: return 0;
        }
    }
    if (value >= 32785 && value <= 32788) return value - 32785;
    return value;
}

const char* XInput_DescribeSubtype(int subtype)
{
    switch (subtype) {
    case 1: return "XInput STANDARD GAMEPAD";
    case 2: return "XInput WHEEL";
    case 3: return "XInput ARCADE STICK";
    case 4: return "XInput FLIGHT STICK";
    case 5: return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11: return "XInput GUITAR";
    case 8: return "XInput DRUM KIT";
    case 19: return "XInput ARCADE PAD";
    default: return "XInput device";
    }
}
