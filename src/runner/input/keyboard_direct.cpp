#include "runner/input/keyboard_direct.h"

#include "platform/window/key_codes.h"
#include "platform/window/platform_window.h"

namespace {

constexpr int32_t kNumLockKey = 0x90;

bool s_synthetic[256] = {};
bool s_virtualKeyboardShown = true;
bool s_imeTakenOver = false;

// A key-down or key-up as the system would deliver it.
void SendKey(int32_t key, bool down)
{
    int32_t scancode = KeyCodes_ToScancode(key);
    if (scancode != 0) PlatformWindow_InjectKey(scancode, down, false);
}

bool SyntheticKey(int32_t key) { return key >= 1 && key <= 254; }

}  // namespace

bool Keyboard_CheckDirect(int32_t key)
{
    if (key == 1) {
        for (int32_t k = 8; k <= 254; ++k)
            if (PlatformWindow_IsKeyDown(k)) return true;
        return false;
    }
    return PlatformWindow_IsKeyDown(key);
}

void Keyboard_PressSynthetic(int32_t key)
{
    if (!SyntheticKey(key)) return;
    SendKey(key, true);
    s_synthetic[key] = true;
}

void Keyboard_ReleaseSyntheticKey(int32_t key)
{
    if (!SyntheticKey(key)) return;
    SendKey(key, false);
    s_synthetic[key] = false;
}

void Keyboard_ReleaseSynthetic()
{
    for (int32_t key = 1; key <= 254; ++key)
        if (s_synthetic[key]) Keyboard_ReleaseSyntheticKey(key);
    // The input method goes back to the system with the game.
    s_imeTakenOver = false;
}

bool Keyboard_IsSyntheticDown(int32_t key) { return key >= 0 && key < 256 && s_synthetic[key]; }

bool Keyboard_NumLockOn() { return PlatformWindow_NumLockOn() && !PlatformWindow_IsKeyDown(kNumLockKey); }

void Keyboard_SetNumLock(bool on)
{
    if (on == Keyboard_NumLockOn()) return;
    SendKey(kNumLockKey, true);
    SendKey(kNumLockKey, false);
    PlatformWindow_SetNumLock(!PlatformWindow_NumLockOn());
}

void Keyboard_SetVirtualShown(bool shown)
{
    s_virtualKeyboardShown = shown;
    if (!shown) s_imeTakenOver = true;
}

void Keyboard_SetImePosition(int32_t x, int32_t y)
{
    if (s_imeTakenOver) PlatformWindow_SetTextInputPosition(x, y);
}
bool Keyboard_VirtualShown() { return s_virtualKeyboardShown; }
