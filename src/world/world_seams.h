// What the world needs of the runner above it: the loaded game's header, the
// command line and the room-state machine. The runner installs these at start-up; the world never
// includes the runner's headers.
#pragma once

#include <cstdint>
#include <vector>

struct WorldSeams {
    // The data file's format version (the loaders read older entries short).
    uint8_t (*dataVersion)() = nullptr;
    // The room order the game header gives.
    const std::vector<int32_t>& (*roomOrder)() = nullptr;
    // Whether the game may define and call external functions.
    bool (*externalCallsAllowed)() = nullptr;
    // Whether a room change is pending (timeline moments wait it out); the
    // room-state machine installs it.
    bool (*roomChangePending)() = nullptr;
    // Deletes the rooms that room start made and kept per room index (the
    // room-state machine installs it); Room_FreeAll runs it first.
    void (*freeRunningRooms)() = nullptr;
};

WorldSeams& World_Seams();

// Installs the world's side of the runtime's hooks (Runtime_WorldHooks and
// the with-statement source): the rooms, object definitions, pending changes
// and collision trees the instance record and variable access reach. The
// start-up installs them; filing the first object, room or instance id
// installs them too, for a host without the start-up. Idempotent.
void World_InstallRuntimeSeams();
