// The stop signals (SIGTERM, SIGINT): a request to end the game the way
// closing its window does, so that the game-end path runs, files are flushed
// and the temporary folder goes. The handler only notes the request; the
// window's message pump turns it into a close message. A second signal,
// while the first is still being handled, ends the process at once.
#pragma once

// Installs the handlers (again after a relaunch it changes nothing).
void PlatformSignals_InstallStopHandlers();
// Gives both signals back their default action and forgets any stop seen:
// the end of the engine's hold on them (a process that goes on without the
// game, such as a test program); installing again starts afresh.
void PlatformSignals_RemoveStopHandlers();
// True once for each stop request that arrived since the last call.
bool PlatformSignals_TakeStopRequest();
