#include "platform/window/key_codes.h"

#include <SDL_scancode.h>

#include <array>

namespace {

struct KeyPair {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// Letters, digits and F1..F24 come in runs and are filled in by code below.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},       {SDL_SCANCODE_ESCAPE, 0x1B},     {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},          {SDL_SCANCODE_SPACE, 0x20},      {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},       {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},    {SDL_SCANCODE_NONUSHASH, 0xDC},  {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},   {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},       {SDL_SCANCODE_SLASH, 0xBF},      {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},  {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},       {SDL_SCANCODE_HOME, 0x24},       {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},       {SDL_SCANCODE_END, 0x23},        {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},        {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},  {SDL_SCANCODE_KP_MINUS, 0x6D},   {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},     {SDL_SCANCODE_KP_PERIOD, 0x6E},  {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2}, {SDL_SCANCODE_APPLICATION, 0x5D}, {SDL_SCANCODE_KP_EQUALS, 0x0C},
    {SDL_SCANCODE_HELP, 0x2F},         {SDL_SCANCODE_MENU, 0x5D},       {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_EXECUTE, 0x2B},      {SDL_SCANCODE_MUTE, 0xAD},       {SDL_SCANCODE_VOLUMEUP, 0xAF},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},   {SDL_SCANCODE_KP_COMMA, 0x6C},   {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_LSHIFT, 0xA0},       {SDL_SCANCODE_LALT, 0xA4},       {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RCTRL, 0xA3},        {SDL_SCANCODE_RSHIFT, 0xA1},     {SDL_SCANCODE_RALT, 0xA5},
    {SDL_SCANCODE_RGUI, 0x5C},         {SDL_SCANCODE_AUDIONEXT, 0xB0},  {SDL_SCANCODE_AUDIOPREV, 0xB1},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2},    {SDL_SCANCODE_AUDIOPLAY, 0xB3},  {SDL_SCANCODE_SLEEP, 0x5F},
};

struct Tables {
    std::array<uint8_t, SDL_NUM_SCANCODES> toVirtual{};
    std::array<int16_t, 256> toScancode{};

    Tables()
    {
        auto add = [this](int scancode, int virtualKey) {
            toVirtual[scancode] = static_cast<uint8_t>(virtualKey);
            if (toScancode[virtualKey] == 0) toScancode[virtualKey] = static_cast<int16_t>(scancode);
        };
        for (int i = 0; i < 26; ++i) add(SDL_SCANCODE_A + i, 'A' + i);
        // SDL lists the digit row 1..9 then 0.
        for (int i = 0; i < 9; ++i) add(SDL_SCANCODE_1 + i, '1' + i);
        add(SDL_SCANCODE_0, '0');
        for (int i = 0; i < 12; ++i) add(SDL_SCANCODE_F1 + i, 0x70 + i);
        for (int i = 0; i < 12; ++i) add(SDL_SCANCODE_F13 + i, 0x7C + i);
        for (int i = 0; i < 9; ++i) add(SDL_SCANCODE_KP_1 + i, 0x61 + i);
        for (const KeyPair& pair : kKeys) add(pair.scancode, pair.virtualKey);
        // The generic modifier codes answer for their left keys.
        toScancode[0x10] = SDL_SCANCODE_LSHIFT;
        toScancode[0x11] = SDL_SCANCODE_LCTRL;
        toScancode[0x12] = SDL_SCANCODE_LALT;
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

int32_t KeyCodes_FromScancode(int32_t scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return TheTables().toVirtual[scancode];
}

int32_t KeyCodes_MessageKey(int32_t scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x12;
    default: return KeyCodes_FromScancode(scancode);
    }
}

bool KeyCodes_IsExtended(int32_t scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_APPLICATION: return true;
    default: return false;
    }
}

int32_t KeyCodes_ToScancode(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return TheTables().toScancode[virtualKey];
}
