#include "net/subsystems.h"

#include "net/async/async_events.h"
#include "net/async/async_save_load.h"
#include "net/sockets/network_process.h"

SubsystemTable Net_Subsystems()
{
    return {
        // Requests still pending are dropped without their events.
        {.name = "async events", .free = &Async_FreeAll},
        // An open buffer group and its waiting entries go with the game.
        {.name = "buffer groups", .free = &AsyncSaveLoad_Reset},
        {.name = "sockets", .free = &SocketTable_FreeAll},
    };
}
