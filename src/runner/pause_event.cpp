#include "runner/pause_event.h"

#include "runtime/console.h"

namespace {
bool s_registered = false;
bool s_active = false;
}  // namespace

void PauseEvent_Raise() { s_registered = true; }

void PauseEvent_Update()
{
    if (s_registered) {
        g_pErrorConsole->Output("Pause event has been registered for this frame\n");
        s_active = true;
        s_registered = false;
    } else if (s_active) {
        g_pErrorConsole->Output("Pause event has been unregistered\n");
        s_active = false;
    }
}

bool PauseEvent_IsActive() { return s_active; }

void PauseEvent_Reset()
{
    s_registered = false;
    s_active = false;
}
