#include "runner/input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "data/containers/ds_map_index.h"
#include "net/async/async_events.h"
#include "platform/gamepad/platform_gamepad.h"
#include "runner/command_line.h"
#include "runner/input/gamepad_mapping.h"
#include "runner/input/joystick_devices.h"
#include "runner/input/legacy_joystick.h"
#include "runtime/console.h"

namespace {

constexpr int kSlotButtons = 16;
constexpr int kSlotAxes = 4;
constexpr int kPoolButtons = 128;
constexpr int kPoolAxes = 40;
constexpr int32_t kJoystickSlots = 8;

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

// A controller slot that goes away also forgets its description.
void SetConnected(CGamepad& pad, bool connected)
{
    pad.SetConnected(connected);
    if (!connected) pad.description.clear();
}

void Probe()
{
    if (!s_loaded || !s_gamepadSupport) return;
    IGamepadSlots* backend = Backend();
    backend->Refresh();
    for (int slot = 0; slot < kGamepadSlotCount && slot < static_cast<int>(s_devices.size()); ++slot) {
        if (!s_devices[slot]) continue;
        CGamepad& pad = *s_devices[slot];
        GamepadSlotState state;
        if (!backend->GetState(slot, &state)) {
            SetConnected(pad, false);
            continue;
        }
        if (!pad.connected) {
            SetConnected(pad, true);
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

CGamepad::~CGamepad() { SetMapping(nullptr); }

void CGamepad::Resize(int buttons, int axes)
{
    if (buttons != ButtonCount()) {
        m_buttons.assign(std::max(buttons, 0), 0.0f);
        m_previousButtons.assign(std::max(buttons, 0), 0.0f);
    }
    if (axes != AxisCount()) {
        m_axes.assign(std::max(axes, 0), 0.0f);
        m_previousAxes.assign(std::max(axes, 0), 0.0f);
    }
}

void CGamepad::ResizeWithHats(int buttons, int axes, int hats)
{
    Resize(buttons, axes);
    if (hats != static_cast<int>(m_hats.size())) {
        m_hats.assign(std::max(hats, 0), 0);
        m_previousHats.assign(std::max(hats, 0), 0);
    }
}

void CGamepad::UpdateState(const float* buttons, const float* axes)
{
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    if (buttons) std::copy(buttons, buttons + m_buttons.size(), m_buttons.begin());
    if (axes) std::copy(axes, axes + m_axes.size(), m_axes.begin());
}

void CGamepad::UpdateStateWithHats(const float* buttons, const float* axes, const int32_t* hats)
{
    UpdateState(buttons, axes);
    m_previousHats = m_hats;
    if (hats) std::copy(hats, hats + m_hats.size(), m_hats.begin());
}

void CGamepad::SetConnected(bool state)
{
    if (state != connected) {
        connected = state;
        if (s_connectionHandler) s_connectionHandler(Gamepad_IndexOf(this), state);
    }
    if (!state) {
        for (auto* values : {&m_buttons, &m_previousButtons, &m_axes, &m_previousAxes})
            std::fill(values->begin(), values->end(), 0.0f);
        std::fill(m_hats.begin(), m_hats.end(), 0);
        std::fill(m_previousHats.begin(), m_previousHats.end(), 0);
    }
}

void CGamepad::SetMapping(CGamepadMapping* mapping)
{
    if (m_mapping == mapping) return;
    if (m_mapping != nullptr && !m_mapping->inDatabase) delete m_mapping;
    m_mapping = mapping;
}

void CGamepad::SetMappingByGuid(const uint8_t guid[16])
{
    SetMapping(nullptr);
    m_guid = GamepadMapping_GuidText(guid);
    SetMapping(GamepadMapping_FindByGuid(guid));
    if (m_mapping == nullptr) g_pDebugConsole->Output("No gamepad mapping found for GUID %s\n", m_guid.c_str());
}

void CGamepad::SetDescription(const std::string& text)
{
    std::string kept = text.substr(0, kGamepadDescriptionMax);
    if (kept != description) description = std::move(kept);
}

std::string CGamepad::GetMappingString() const { return m_mapping ? m_mapping->ToString() : std::string(); }

float CGamepad::HalfAxis(int32_t code, bool previous) const
{
    const int32_t index = code & ~0x7000;
    if (index < 0 || index >= AxisCount()) return 0.0f;
    const float v = previous ? m_previousAxes[index] : m_axes[index];
    if (code & kGamepadCodeNegative) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
    return v > axisDeadZone ? v : 0.0f;
}

float CGamepad::ButtonRead(int32_t code, bool previous) const
{
    if (code < 0) return 0.0f;
    if (code & kGamepadCodeAxis) return HalfAxis(code, previous);
    if (code >= ButtonCount()) return 0.0f;
    return previous ? m_previousButtons[code] : m_buttons[code];
}

bool CGamepad::ButtonDown(int32_t code) const
{
    if (code < 0) return false;
    if (!(code & kGamepadCodeAxis) && code >= ButtonCount()) return false;
    if ((code & kGamepadCodeAxis) && (code & ~0x7000) >= AxisCount()) return false;
    return ButtonRead(code, false) >= buttonThreshold;
}

bool CGamepad::ButtonPressed(int32_t code) const
{
    if (!ButtonDown(code)) return false;
    return ButtonRead(code, true) < buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t code) const
{
    if (code < 0) return false;
    if (!(code & kGamepadCodeAxis) && code >= ButtonCount()) return false;
    if ((code & kGamepadCodeAxis) && (code & ~0x7000) >= AxisCount()) return false;
    return ButtonRead(code, false) < buttonThreshold && ButtonRead(code, true) >= buttonThreshold;
}

float CGamepad::ButtonValue(int32_t code) const { return ButtonRead(code, false); }

float CGamepad::AxisValue(int32_t code) const
{
    if (code < 0) return 0.0f;
    if (code & kGamepadCodeAxis) return Button(code & ~kGamepadCodeAxis);
    float sign = 1.0f;
    if (code & kGamepadCodeInvert) {
        sign = -1.0f;
        code &= ~kGamepadCodeInvert;
    }
    if (code >= AxisCount()) return 0.0f;
    float v = m_axes[code];
    if (axisDeadZone > 0.0f) {
        if (std::fabs(v) < axisDeadZone) return 0.0f;
        const float s = v < 0.0f ? -1.0f : 1.0f;
        v = axisDeadZone >= 1.0f ? s : s * (std::fabs(v) - axisDeadZone) / (1.0f - axisDeadZone);
    }
    return v * sign;
}

int32_t CGamepad::HatValue(int32_t index) const
{
    return index >= 0 && index < HatCount() ? m_hats[index] : 0;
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

void Gamepad_SetCount(int32_t count)
{
    g_pMainConsole->Output("Attempting to set gamepadcount to %d\n", count);
    if (count == Gamepad_GetCount() || count < 0) return;
    s_devices.resize(count);
}

int32_t Gamepad_IndexOf(const CGamepad* pad)
{
    for (int32_t index = 0; index < Gamepad_GetCount(); ++index)
        if (s_devices[index].get() == pad) return index;
    return -1;
}

void Gamepad_SetConnectionHandler(GamepadConnectionHandler handler) { s_connectionHandler = handler; }

void Gamepad_PostConnectionEvent(int32_t index, bool connected)
{
    const int32_t map = DsMap_CreateWithValues(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost",
                                               "pad_index", static_cast<double>(index), nullptr);
    if (map >= 0) ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SYSTEM);
}

void Gamepad_PostDiscovered()
{
    if (s_connectionHandler == nullptr) return;
    for (int32_t index = 0; index < Gamepad_GetCount(); ++index)
        if (s_devices[index] && s_devices[index]->connected) s_connectionHandler(index, true);
}

void XInput_SetBackend(IGamepadSlots* backend)
{
    s_backend = backend;
    // The SDL backend is made only when the start-up loads it.
    s_loaded = backend != nullptr && backend->IsLoaded();
}

void XInput_Load()
{
    GamepadMapping_FreeAll();
    GamepadMapping_Init();
    s_loaded = Backend()->IsLoaded();
    XInput_Init(Runner_Options().noDirectInput ? 0 : kJoystickSlots);
}

bool XInput_IsLoaded() { return s_loaded; }

void XInput_Init(int32_t extraDevices)
{
    DInput_Shutdown();
    s_devices.clear();
    extraDevices = std::clamp(extraDevices, 0, kJoystickSlots);
    Gamepad_SetCount(kGamepadSlotCount + extraDevices);
    for (int i = 0; i < kGamepadSlotCount; ++i) s_devices[i] = std::make_unique<CGamepad>(kSlotButtons, kSlotAxes);
    // The controller slots open their controllers first, so that the
    // joystick layer sees which ones are already served.
    Probe();
    if (extraDevices > 0) {
        std::vector<CGamepad*> pool;
        for (int k = 0; k < extraDevices; ++k) {
            s_devices[kGamepadSlotCount + k] = std::make_unique<CGamepad>(kPoolButtons, kPoolAxes);
            pool.push_back(s_devices[kGamepadSlotCount + k].get());
        }
        DInput_CreatePool(pool.data(), extraDevices);
        DInput_Init();
    }
}

void XInput_Enumerate()
{
    Probe();
    DInput_Rescan();
}

void XInput_Update()
{
    if (!s_gamepadSupport || !s_windowActive) return;
    DInput_PollAll();
    if (!s_loaded) return;
    IGamepadSlots* backend = Backend();
    for (int slot = 0; slot < kGamepadSlotCount && slot < static_cast<int>(s_devices.size()); ++slot) {
        if (!s_devices[slot]) continue;
        CGamepad& pad = *s_devices[slot];
        if (!pad.connected) continue;
        GamepadSlotState state;
        if (!backend->GetState(slot, &state)) {
            SetConnected(pad, false);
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
    DInput_Shutdown();
    Joystick_Reset();
    s_devices.clear();
    GamepadMapping_FreeAll();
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
