// The gamepad mapping database: per controller model (a 16-byte GUID and a
// platform), which raw axis, button or hat stands for each of the forty
// named inputs of a standard gamepad. Lines use the SDL game controller
// database's text form ("guid,name,key:value,..."). The database is one list,
// newest first, so the last mapping added for a GUID wins. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum MappingEntryType : int32_t {
    MAPPING_UNMAPPED = 0,
    MAPPING_AXIS = 1,
    MAPPING_BUTTON = 2,
    MAPPING_HAT = 3,
};

enum MappingEntryFlags : int32_t {
    MAPPING_POSITIVE_HALF = 1,
    MAPPING_NEGATIVE_HALF = 2,
    MAPPING_INVERTED = 4,
};

struct MappingEntry {
    int32_t type = MAPPING_UNMAPPED;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;
};

constexpr int32_t kMappingSlotCount = 40;
// The slots of the full stick axes; each half has the next two slots.
constexpr int32_t kMappingLeftX = 16;
constexpr int32_t kMappingLeftY = 19;
constexpr int32_t kMappingRightX = 22;
constexpr int32_t kMappingRightY = 25;

enum GamepadPlatform : int32_t {
    GAMEPAD_PLATFORM_WINDOWS = 0,
    GAMEPAD_PLATFORM_MACOS = 1,
    GAMEPAD_PLATFORM_ANDROID = 4,
    GAMEPAD_PLATFORM_LINUX = 6,
};
// The platform whose lines the look-ups use.
constexpr int32_t kGamepadMappingPlatform = GAMEPAD_PLATFORM_LINUX;

class CGamepadMapping {
public:
    // The line again: GUID, name, platform, then every mapped slot; it ends
    // with a comma.
    std::string ToString() const;

    CGamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = GAMEPAD_PLATFORM_WINDOWS;
    bool inDatabase = false;
    MappingEntry entries[kMappingSlotCount];
};

// The key of a slot ("a", "leftx", "+leftx", ...); null outside 0..39.
const char* GamepadMapping_SlotKey(int32_t slot);
// A new mapping from one line, owned by the caller; null when the line has
// fewer than two commas.
CGamepadMapping* GamepadMapping_ParseLine(const char* text);
// Links a mapping at the front of the database, which owns it from then on.
void GamepadMapping_Add(CGamepadMapping* mapping);
// Splits text into lines (CR or LF), skipping empty ones and "#" comments,
// and adds each; returns the number added.
int32_t GamepadMapping_AddText(const char* buffer, size_t length);
// The same for a null-terminated array of lines.
int32_t GamepadMapping_AddList(const char* const* lines);
// The first mapping for the GUID on this program's platform; when the exact
// GUID finds none and its bytes 2 and 3 are not zero (a check of the device
// name kept there), once more with them zero, as database lines carry them.
CGamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16]);
// The GUID bytes as 32 lowercase hexadecimal digits.
std::string GamepadMapping_GuidText(const uint8_t guid[16]);
// The database, newest first.
const CGamepadMapping* GamepadMapping_First();
// Deletes every mapping of the database.
void GamepadMapping_FreeAll();
// Start-up: the platform's built-in list, then "gamecontrollerdb.txt" (save
// area, then bundle), then the SDL_GAMECONTROLLERCONFIG variable.
void GamepadMapping_Init();

// One standard input (slot) of a mapped device from its raw values: full
// stick axes in [-1, 1], everything else in [0, 1]; 0 for slot 40 or more.
float getMappedPadValueForMappingInput(const CGamepadMapping* mapping, int32_t slot, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);
// flags[i] = 1 for every raw axis (button) index an entry uses, 0 otherwise.
void GamepadMapping_MarkAxesUsed(const CGamepadMapping* mapping, uint8_t* flags, int32_t length);
void GamepadMapping_MarkButtonsUsed(const CGamepadMapping* mapping, uint8_t* flags, int32_t length);

// The slots of a mapped device's standard buttons, in button order (28).
constexpr int32_t kMappedStandardButtons = 28;
extern const int32_t kMappedButtonSlots[kMappedStandardButtons];
