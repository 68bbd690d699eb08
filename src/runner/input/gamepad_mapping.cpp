#include "runner/input/gamepad_mapping.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/files/file_roots.h"
#include "platform/gamepad/platform_gamepad.h"
#include "runtime/console.h"

namespace {

const char* const kSlotKeys[kMappingSlotCount] = {
    "a",      "b",       "x",       "y",      "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",  "start",   "leftstick", "rightstick", "dpup",   "dpdown",        "dpleft",      "dpright",
    "leftx",  "+leftx",  "-leftx",  "lefty",  "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty", "+righty", "-righty", "back",        "misc1",         "misc2",       "misc3",
    "misc4",  "paddle1", "paddle2", "paddle3", "paddle4",     "touchpad",      "misc5",       "misc6",
};

CGamepadMapping* s_first = nullptr;

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int32_t SlotForKey(const std::string& key)
{
    for (int32_t slot = 0; slot < kMappingSlotCount; ++slot)
        if (EqualsNoCase(key, kSlotKeys[slot])) return slot;
    return -1;
}

int32_t PlatformFromName(const std::string& value)
{
    if (EqualsNoCase(value, "windows")) return GAMEPAD_PLATFORM_WINDOWS;
    if (EqualsNoCase(value, "mac os x")) return GAMEPAD_PLATFORM_MACOS;
    if (EqualsNoCase(value, "linux")) return GAMEPAD_PLATFORM_LINUX;
    if (EqualsNoCase(value, "android")) return GAMEPAD_PLATFORM_ANDROID;
    return GAMEPAD_PLATFORM_WINDOWS;
}

const char* PlatformName(int32_t platform)
{
    switch (platform) {
    case GAMEPAD_PLATFORM_MACOS: return "Mac OS X";
    case GAMEPAD_PLATFORM_ANDROID: return "android";
    case GAMEPAD_PLATFORM_LINUX: return "linux";
    default: return "Windows";
    }
}

// Reads a decimal number at `p`; false when there is no digit.
bool ReadNumber(const char*& p, int32_t* out)
{
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
        ++p;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

// "[+|-](a<n>[~] | b<n> | h<n>.<mask>)"; false leaves the entry unmapped.
bool ParseValue(const std::string& value, MappingEntry* entry)
{
    const char* p = value.c_str();
    MappingEntry e;
    if (*p == '+') {
        e.flags |= MAPPING_POSITIVE_HALF;
        ++p;
    } else if (*p == '-') {
        e.flags |= MAPPING_NEGATIVE_HALF;
        ++p;
    }
    const char letter = *p++;
    switch (letter) {
    case 'a':
        e.type = MAPPING_AXIS;
        if (!ReadNumber(p, &e.index)) return false;
        if (*p == '~') e.flags |= MAPPING_INVERTED;
        break;
    case 'b':
        e.type = MAPPING_BUTTON;
        if (!ReadNumber(p, &e.index)) return false;
        break;
    case 'h':
        e.type = MAPPING_HAT;
        if (!ReadNumber(p, &e.index)) return false;
        if (*p++ != '.') return false;
        if (!ReadNumber(p, &e.hatMask)) return false;
        break;
    default: return false;
    }
    *entry = e;
    return true;
}

float Lerp(float lo, float hi, float x) { return lo + (hi - lo) * x; }

// The lower bound of an entry's contribution: the full axes span -1..1, the
// negative halves -1..0, all others 0..1.
void Range(int32_t slot, float* lo, float* hi)
{
    switch (slot) {
    case kMappingLeftX:
    case kMappingLeftY:
    case kMappingRightX:
    case kMappingRightY: *lo = -1.0f; *hi = 1.0f; return;
    case kMappingLeftX + 2:
    case kMappingLeftY + 2:
    case kMappingRightX + 2:
    case kMappingRightY + 2: *lo = -1.0f; *hi = 0.0f; return;
    default: *lo = 0.0f; *hi = 1.0f; return;
    }
}

bool IsNegativeHalf(int32_t slot)
{
    return slot == kMappingLeftX + 2 || slot == kMappingLeftY + 2 || slot == kMappingRightX + 2 ||
           slot == kMappingRightY + 2;
}

float EntryContribution(const CGamepadMapping* mapping, int32_t slot, const float* axes, int32_t axisCount,
                        const float* buttons, int32_t buttonCount, const int32_t* hats, int32_t hatCount)
{
    const MappingEntry& e = mapping->entries[slot];
    float lo = 0.0f, hi = 1.0f;
    Range(slot, &lo, &hi);
    float x = 0.0f;
    switch (e.type) {
    case MAPPING_UNMAPPED: return 0.0f;
    case MAPPING_AXIS: {
        if (e.index < 0 || e.index >= axisCount) return 0.0f;
        float g = axes[e.index];
        if (e.flags & MAPPING_INVERTED) g = -g;
        if (e.flags & MAPPING_POSITIVE_HALF) {
            if (g < 0.0f) return 0.0f;
        } else if (e.flags & MAPPING_NEGATIVE_HALF) {
            if (g > 0.0f) return 0.0f;
        } else if (g < -1.0f || g > 1.0f) {
            return 0.0f;
        }
        x = (g + 1.0f) * 0.5f;
        break;
    }
    case MAPPING_BUTTON:
        if (e.index < 0 || e.index >= buttonCount) return 0.0f;
        x = buttons[e.index];
        break;
    case MAPPING_HAT: {
        if (e.index < 0 || e.index >= hatCount) return 0.0f;
        const bool shares = (hats[e.index] & e.hatMask) != 0;
        x = IsNegativeHalf(slot) ? (shares ? 0.0f : 1.0f) : (shares ? 1.0f : 0.0f);
        break;
    }
    default:
        g_pDebugConsole->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.type);
        return 0.0f;
    }
    return Lerp(lo, hi, x);
}

void MarkUsed(const CGamepadMapping* mapping, int32_t type, uint8_t* flags, int32_t length)
{
    std::fill(flags, flags + std::max(length, 0), uint8_t{0});
    if (mapping == nullptr) return;
    for (const MappingEntry& e : mapping->entries)
        if (e.type == type && e.index >= 0 && e.index < length) flags[e.index] = 1;
}

CGamepadMapping* FindByText(const std::string& text)
{
    for (CGamepadMapping* m = s_first; m != nullptr; m = m->next)
        if (m->platform == kGamepadMappingPlatform && EqualsNoCase(m->guid, text.c_str())) return m;
    return nullptr;
}

bool ReadWholeFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

const int32_t kMappedButtonSlots[kMappedStandardButtons] = {0,  1,  2,  3,  4,  5,  6,  7,  28, 9,
                                                            10, 11, 12, 13, 14, 15, 8,  29, 30, 31,
                                                            32, 33, 34, 35, 36, 37, 38, 39};

const char* GamepadMapping_SlotKey(int32_t slot)
{
    return slot >= 0 && slot < kMappingSlotCount ? kSlotKeys[slot] : nullptr;
}

std::string CGamepadMapping::ToString() const
{
    std::string out = guid + "," + name + ",platform:" + PlatformName(platform) + ",";
    for (int32_t slot = 0; slot < kMappingSlotCount; ++slot) {
        const MappingEntry& e = entries[slot];
        if (e.type == MAPPING_UNMAPPED) continue;
        out += kSlotKeys[slot];
        out += ':';
        if (e.flags & MAPPING_POSITIVE_HALF) out += '+';
        else if (e.flags & MAPPING_NEGATIVE_HALF) out += '-';
        out += e.type == MAPPING_AXIS ? 'a' : e.type == MAPPING_BUTTON ? 'b' : 'h';
        out += std::to_string(e.index);
        if (e.type == MAPPING_HAT) out += "." + std::to_string(e.hatMask);
        if (e.flags & MAPPING_INVERTED) out += '~';
        out += ',';
    }
    return out;
}

CGamepadMapping* GamepadMapping_ParseLine(const char* text)
{
    if (text == nullptr) return nullptr;
    const std::string line = text;
    const size_t firstComma = line.find(',');
    if (firstComma == std::string::npos) return nullptr;
    const size_t secondComma = line.find(',', firstComma + 1);
    if (secondComma == std::string::npos) return nullptr;
    auto* mapping = new CGamepadMapping;
    mapping->guid = line.substr(0, firstComma);
    mapping->name = line.substr(firstComma + 1, secondComma - firstComma - 1);
    size_t pos = secondComma + 1;
    while (pos <= line.size()) {
        size_t end = line.find(',', pos);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(pos, end - pos);
        const size_t colon = item.find(':');
        // An item without a key ends the items (a trailing comma leaves an
        // empty one).
        if (colon == std::string::npos) break;
        const std::string key = item.substr(0, colon);
        const std::string value = item.substr(colon + 1);
        if (EqualsNoCase(key, "platform")) {
            mapping->platform = PlatformFromName(value);
        } else {
            const int32_t slot = SlotForKey(key);
            if (slot >= 0 && !value.empty()) {
                MappingEntry entry;
                if (ParseValue(value, &entry))
                    mapping->entries[slot] = entry;
                else
                    g_pMainConsole->Output("Unable to parse gamepad mapping value - %s", value.c_str());
            }
        }
        pos = end + 1;
    }
    return mapping;
}

void GamepadMapping_Add(CGamepadMapping* mapping)
{
    if (mapping == nullptr) return;
    mapping->next = s_first;
    mapping->inDatabase = true;
    s_first = mapping;
}

int32_t GamepadMapping_AddText(const char* buffer, size_t length)
{
    int32_t added = 0;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && buffer[end] != '\r' && buffer[end] != '\n') ++end;
        const std::string line(buffer + pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (CGamepadMapping* mapping = GamepadMapping_ParseLine(line.c_str())) {
            GamepadMapping_Add(mapping);
            ++added;
        } else {
            g_pDebugConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
        }
    }
    return added;
}

int32_t GamepadMapping_AddList(const char* const* lines)
{
    int32_t added = 0;
    for (; lines != nullptr && *lines != nullptr; ++lines) {
        const std::string line = *lines;
        added += GamepadMapping_AddText(line.data(), line.size());
    }
    return added;
}

std::string GamepadMapping_GuidText(const uint8_t guid[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02x", guid[i]);
    return std::string(text, 32);
}

CGamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16])
{
    if (CGamepadMapping* found = FindByText(GamepadMapping_GuidText(guid))) return found;
    if (guid[2] == 0 && guid[3] == 0) return nullptr;
    uint8_t plain[16];
    std::copy(guid, guid + 16, plain);
    plain[2] = plain[3] = 0;
    return FindByText(GamepadMapping_GuidText(plain));
}

const CGamepadMapping* GamepadMapping_First() { return s_first; }

void GamepadMapping_FreeAll()
{
    while (s_first != nullptr) {
        CGamepadMapping* next = s_first->next;
        delete s_first;
        s_first = next;
    }
}

void GamepadMapping_Init()
{
    std::vector<std::string> builtIn = PlatformGamepad_BuiltinMappings();
    std::vector<const char*> lines;
    for (const std::string& line : builtIn) lines.push_back(line.c_str());
    lines.push_back(nullptr);
    GamepadMapping_AddList(lines.data());
    std::string text;
    if (ReadWholeFile(Runner_GetSaveDirectory() + "gamecontrollerdb.txt", &text) ||
        ReadWholeFile(Runner_GetBundleDirectory() + "gamecontrollerdb.txt", &text))
        GamepadMapping_AddText(text.data(), text.size());
    if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"))
        GamepadMapping_Add(GamepadMapping_ParseLine(config));
}

float getMappedPadValueForMappingInput(const CGamepadMapping* mapping, int32_t slot, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount)
{
    if (mapping == nullptr || slot < 0 || slot >= kMappingSlotCount) return 0.0f;
    const bool fullAxis =
        slot == kMappingLeftX || slot == kMappingLeftY || slot == kMappingRightX || slot == kMappingRightY;
    float sum = 0.0f;
    if (fullAxis) {
        for (int32_t part : {slot + 1, slot + 2, slot})
            sum += EntryContribution(mapping, part, axes, axisCount, buttons, buttonCount, hats, hatCount);
        return std::min(std::max(sum, -1.0f), 1.0f);
    }
    sum = EntryContribution(mapping, slot, axes, axisCount, buttons, buttonCount, hats, hatCount);
    return std::min(std::max(sum, 0.0f), 1.0f);
}

void GamepadMapping_MarkAxesUsed(const CGamepadMapping* mapping, uint8_t* flags, int32_t length)
{
    MarkUsed(mapping, MAPPING_AXIS, flags, length);
}

void GamepadMapping_MarkButtonsUsed(const CGamepadMapping* mapping, uint8_t* flags, int32_t length)
{
    MarkUsed(mapping, MAPPING_BUTTON, flags, length);
}
