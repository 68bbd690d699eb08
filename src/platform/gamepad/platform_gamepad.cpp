#include "platform/gamepad/platform_gamepad.h"

#include <SDL.h>

namespace {

int16_t Flip(Sint16 value) { return value == -32768 ? int16_t{32767} : static_cast<int16_t>(-value); }

uint8_t Trigger(Sint16 value) { return value <= 0 ? 0 : static_cast<uint8_t>((value * 255 + 16383) / 32767); }

class SdlGamepadSlots final : public IGamepadSlots {
public:
    SdlGamepadSlots() { m_loaded = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~SdlGamepadSlots() override
    {
        for (SDL_GameController*& c : m_slots)
            if (c) SDL_GameControllerClose(c);
        if (m_loaded) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool IsLoaded() override { return m_loaded; }

    void Refresh() override
    {
        if (!m_loaded) return;
        SDL_GameControllerUpdate();
        for (SDL_GameController*& c : m_slots) {
            if (c && !SDL_GameControllerGetAttached(c)) {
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
