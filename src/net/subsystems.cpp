#include "net/subsystems.h"

#include "net/async/async_events.h"
#include "net/sockets/network_process.h"

SubsystemTable Net_Subsystems()
{
    return {
        // Requests still pending are dropped without their events.
        {.name = "async events", .free = &Async_FreeAll},
        {.name = "sockets", .free = &SocketTable_FreeAll},
    };
}
