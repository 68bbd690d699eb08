#include "platform/gamepad/platform_gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The joysticks the controller slots have open; the joystick layer leaves
// them alone.
std::set<SDL_JoystickID> s_slotServed;

int16_t Flip(Sint16 value) { return value == -32768 ? int16_t{32767} : static_cast<int16_t>(-value); }

uint8_t Trigger(Sint16 value) { return value <= 0 ? 0 : static_cast<uint8_t>((value * 255 + 16383) / 32767); }

class SdlGamepadSlots final : public IGamepadSlots {
public:
    SdlGamepadSlots() { m_loaded = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~SdlGamepadSlots() override
    {
        for (SDL_GameController*& c : m_slots) {
            if (c == nullptr) continue;
            s_slotServed.erase(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)));
            SDL_GameControllerClose(c);
        }
        if (m_loaded) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool IsLoaded() override { return m_loaded; }

    void Refresh() override
    {
        if (!m_loaded) return;
        SDL_GameControllerUpdate();
        for (SDL_GameController*& c : m_slots) {
            if (c && !SDL_GameControllerGetAttached(c)) {
                s_slotServed.erase(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)));
                SDL_GameControllerClose(c);
                c = nullptr;
            }
        }
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool open = false;
            for (SDL_GameController* c : m_slots)
                if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) open = true;
            if (open) continue;
            for (SDL_GameController*& c : m_slots) {
                if (c == nullptr) {
                    c = SDL_GameControllerOpen(i);
                    if (c) s_slotServed.insert(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)));
                    break;
                }
            }
        }
    }

    bool GetState(int slot, GamepadSlotState* state) override
    {
        SDL_GameController* c = At(slot);
        if (c == nullptr || !SDL_GameControllerGetAttached(c)) return false;
        static const struct {
            SDL_GameControllerButton button;
            uint16_t bit;
        } kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, GAMEPAD_SLOT_DPAD_UP},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GAMEPAD_SLOT_DPAD_DOWN},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GAMEPAD_SLOT_DPAD_LEFT},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GAMEPAD_SLOT_DPAD_RIGHT},
            {SDL_CONTROLLER_BUTTON_START, GAMEPAD_SLOT_START},
            {SDL_CONTROLLER_BUTTON_BACK, GAMEPAD_SLOT_BACK},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, GAMEPAD_SLOT_LEFT_THUMB},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GAMEPAD_SLOT_RIGHT_THUMB},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GAMEPAD_SLOT_LEFT_SHOULDER},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GAMEPAD_SLOT_RIGHT_SHOULDER},
            {SDL_CONTROLLER_BUTTON_A, GAMEPAD_SLOT_A},
            {SDL_CONTROLLER_BUTTON_B, GAMEPAD_SLOT_B},
            {SDL_CONTROLLER_BUTTON_X, GAMEPAD_SLOT_X},
            {SDL_CONTROLLER_BUTTON_Y, GAMEPAD_SLOT_Y},
        };
        GamepadSlotState s;
        for (const auto& b : kButtons)
            if (SDL_GameControllerGetButton(c, b.button)) s.buttons |= b.bit;
        s.leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s.rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        // SDL reads the vertical axes positive downwards; the slots read up.
        s.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        s.leftY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        s.rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        s.rightY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        if (state) *state = s;
        return true;
    }

    bool GetSubtype(int slot, int* subtype) override
    {
        if (At(slot) == nullptr) return false;
        if (subtype) *subtype = 1;
        return true;
    }

    void SetVibration(int slot, uint16_t left, uint16_t right) override
    {
        SDL_GameController* c = At(slot);
        if (c) SDL_GameControllerRumble(c, left, right, 1000);
    }

private:
    SDL_GameController* At(int slot) const
    {
        if (!m_loaded || slot < 0 || slot >= kGamepadSlotCount) return nullptr;
        return m_slots[slot];
    }

    bool m_loaded = false;
    SDL_GameController* m_slots[kGamepadSlotCount] = {};
};

}  // namespace

IGamepadSlots* PlatformGamepad_CreateSDL() { return new SdlGamepadSlots(); }

void PlatformGamepad_Destroy(IGamepadSlots* slots) { delete slots; }

namespace {

float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

class SdlJoysticks final : public IJoystickDevices {
public:
    SdlJoysticks() { m_loaded = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
    ~SdlJoysticks() override
    {
        for (auto& [id, joystick] : m_open) SDL_JoystickClose(joystick);
        if (m_loaded) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool IsLoaded() override { return m_loaded; }

    std::vector<JoystickDeviceInfo> Enumerate() override
    {
        std::vector<JoystickDeviceInfo> list;
        if (!m_loaded) return list;
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (id < 0 || s_slotServed.count(id) != 0) continue;
            SDL_Joystick* joystick = Open(i, id);
            if (joystick == nullptr) continue;
            JoystickDeviceInfo info;
            info.id = id;
            const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
            std::copy(guid.data, guid.data + 16, info.guid);
            const char* name = SDL_JoystickName(joystick);
            info.name = name ? name : "";
            info.vendor = SDL_JoystickGetVendor(joystick);
            info.product = SDL_JoystickGetProduct(joystick);
            info.buttonCount = std::max(SDL_JoystickNumButtons(joystick), 0);
            info.axisCount = std::max(SDL_JoystickNumAxes(joystick), 0);
            info.hatCount = std::max(SDL_JoystickNumHats(joystick), 0);
            list.push_back(std::move(info));
        }
        return list;
    }

    bool Read(int32_t id, JoystickReading* reading) override
    {
        auto it = m_open.find(id);
        if (it == m_open.end()) return false;
        SDL_Joystick* joystick = it->second;
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(joystick)) return false;
        reading->axes.resize(std::max(SDL_JoystickNumAxes(joystick), 0));
        for (size_t i = 0; i < reading->axes.size(); ++i)
            reading->axes[i] = AxisValue(SDL_JoystickGetAxis(joystick, static_cast<int>(i)));
        reading->buttons.resize(std::max(SDL_JoystickNumButtons(joystick), 0));
        for (size_t i = 0; i < reading->buttons.size(); ++i)
            reading->buttons[i] = SDL_JoystickGetButton(joystick, static_cast<int>(i)) ? 1.0f : 0.0f;
        // SDL's hat bits are the engine's: 1 up, 2 right, 4 down, 8 left.
        reading->hats.resize(std::max(SDL_JoystickNumHats(joystick), 0));
        for (size_t i = 0; i < reading->hats.size(); ++i)
            reading->hats[i] = SDL_JoystickGetHat(joystick, static_cast<int>(i));
        return true;
    }

    void Close(int32_t id) override
    {
        auto it = m_open.find(id);
        if (it == m_open.end()) return;
        SDL_JoystickClose(it->second);
        m_open.erase(it);
    }

private:
    SDL_Joystick* Open(int index, SDL_JoystickID id)
    {
        auto it = m_open.find(id);
        if (it != m_open.end()) return it->second;
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (joystick != nullptr) m_open[id] = joystick;
        return joystick;
    }

    bool m_loaded = false;
    std::map<SDL_JoystickID, SDL_Joystick*> m_open;
};

}  // namespace

std::vector<std::string> PlatformGamepad_BuiltinMappings()
{
    std::vector<std::string> lines;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return lines;
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* text = SDL_GameControllerMappingForIndex(i);
        if (text == nullptr) continue;
        std::string line = text;
        SDL_free(text);
        if (line.find("platform:") == std::string::npos) {
            if (!line.empty() && line.back() != ',') line += ',';
            line += "platform:Linux";
        }
        lines.push_back(std::move(line));
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return lines;
}

IJoystickDevices* PlatformJoysticks_CreateSDL() { return new SdlJoysticks(); }

void PlatformJoysticks_Destroy(IJoystickDevices* devices) { delete devices; }

namespace {
bool s_legacyInit = false;
SDL_Joystick* s_legacy[2] = {};
}  // namespace

bool PlatformJoysticks_ReadLegacy(int32_t index, int32_t* x, int32_t* y, uint32_t* buttons)
{
    if (index < 0 || index > 1) return false;
    if (!s_legacyInit) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        s_legacyInit = true;
    }
    SDL_JoystickUpdate();
    SDL_Joystick*& joystick = s_legacy[index];
    if (joystick != nullptr && !SDL_JoystickGetAttached(joystick)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (joystick == nullptr) {
        if (index >= SDL_NumJoysticks()) return false;
        joystick = SDL_JoystickOpen(index);
        if (joystick == nullptr) return false;
    }
    *x = SDL_JoystickNumAxes(joystick) > 0 ? SDL_JoystickGetAxis(joystick, 0) + 32768 : 32768;
    *y = SDL_JoystickNumAxes(joystick) > 1 ? SDL_JoystickGetAxis(joystick, 1) + 32768 : 32768;
    uint32_t mask = 0;
    const int count = std::min(SDL_JoystickNumButtons(joystick), 8);
    for (int k = 0; k < count; ++k)
        if (SDL_JoystickGetButton(joystick, k)) mask |= 1u << k;
    *buttons = mask;
    return true;
}

void PlatformJoysticks_CloseLegacy()
{
    for (SDL_Joystick*& joystick : s_legacy) {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (s_legacyInit) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s_legacyInit = false;
}

namespace {
// The virtual joysticks are set through an opened handle; the layer's own
// handles are separate.
std::map<int32_t, SDL_Joystick*> s_virtual;
}  // namespace

int32_t PlatformJoysticks_AttachVirtual(int32_t axes, int32_t buttons, int32_t hats)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return -1;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return -1;
    }
    s_virtual[index] = joystick;
    return index;
}

void PlatformJoysticks_SetVirtualAxis(int32_t index, int32_t axis, int16_t value)
{
    auto it = s_virtual.find(index);
    if (it != s_virtual.end()) SDL_JoystickSetVirtualAxis(it->second, axis, value);
}

void PlatformJoysticks_SetVirtualButton(int32_t index, int32_t button, bool down)
{
    auto it = s_virtual.find(index);
    if (it != s_virtual.end()) SDL_JoystickSetVirtualButton(it->second, button, down ? 1 : 0);
}

void PlatformJoysticks_SetVirtualHat(int32_t index, int32_t hat, uint8_t bits)
{
    auto it = s_virtual.find(index);
    if (it != s_virtual.end()) SDL_JoystickSetVirtualHat(it->second, hat, bits);
}

void PlatformJoysticks_DetachVirtual(int32_t index)
{
    auto it = s_virtual.find(index);
    if (it == s_virtual.end()) return;
    SDL_JoystickClose(it->second);
    s_virtual.erase(it);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
