// The game's asset lists: objects, rooms and script assets with their indexes
// and names, and the header facts of the game's data file. The builder writes
// the data file from these lists alone; game code names assets through the
// constants of object_indexes.h and room_indexes.h, which the lists are made
// of.
//
// Code is never numbered here: an event, a placement's pre-create code or a
// script asset names its function, and the builder finds the function's row
// in the compiled-script table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// Event types, as the engine keys them.
enum class EventKind : int32_t {
    Create = 0,
    Destroy = 1,
    Alarm = 2,
    Step = 3,
    Collision = 4,
    Keyboard = 5,
    Mouse = 6,
    Other = 7,
    Draw = 8,
    KeyPress = 9,
    KeyRelease = 10,
    CleanUp = 12,
    Gesture = 13,
    PreCreate = 14,
};

// The word that names the event type in an event function's name
// ("bsl_Object_<object>_<word>_<number>").
const char* EventKindWord(EventKind kind);

// One event an object has. `written` is false for an event whose function a
// later piece of work writes: the builder gives it no code (-1) and lists it
// in its "not yet written" report, so adding the function later changes no
// index.
struct ObjectEvent {
    EventKind kind;
    int32_t number;  // for a collision: the other object's index
    bool written;
};

struct ObjectAsset {
    int32_t index = -1;
    const char* name = nullptr;
    int32_t sprite = -1;
    int32_t parent = -1;
    bool persistent = false;
    bool visible = true;
    std::vector<ObjectEvent> events{};
};

// An instance placed in a room. `preCreate` names the room's pre-create code
// ("bsl_RoomCC_<room>_<n>_PreCreate") or is null.
struct Placement {
    int32_t object;
    int32_t x;
    int32_t y;
    const char* preCreate = nullptr;
};

struct RoomAsset {
    int32_t index = -1;
    const char* name = nullptr;
    // Multiples of 32; the default covers the window (720 rounds up to 768).
    int32_t width = 1280;
    int32_t height = 768;
    std::vector<Placement> placements{};
};

// A script asset: its initialiser row is "bsl_GlobalScript_<name>".
// `written` as for events.
struct ScriptAsset {
    const char* name;
    bool written;
};

// The objects, rooms and script assets, each sorted by index (scripts: in the
// order their initialisers run, which is the "GLOB" order).
const std::vector<ObjectAsset>& Objects();
const std::vector<RoomAsset>& Rooms();
const std::vector<ScriptAsset>& ScriptAssets();

// The function name of an object's event.
std::string EventFunctionName(const ObjectAsset& object, const ObjectEvent& event);
// The object's name by index; null for an index with no object.
const char* ObjectName(int32_t index);

// Header facts of the game's data file.
struct GameFacts {
    // The game's name; it names the save folder, so it is chosen once and
    // never changed: a new name would lose every player's saves.
    const char* gameName;
    const char* caption;
    int32_t windowWidth;
    int32_t windowHeight;
    float gameSpeed;
    uint8_t formatVersion;
    // The room order: the loading room first.
    std::vector<int32_t> roomOrder;
    // Every room's views: view 0 off, view 1 on, both showing this much of
    // the room on a port the size of the window.
    int32_t viewWidth;
    int32_t viewHeight;
};
const GameFacts& Facts();

}  // namespace game
