// What the runtime's error path and registries need of the runner, the
// window, the input state, the debugger and the asset tables, in the least
// working form until those subsystems exist. Each routine carries the name the
// owning subsystem gives it, so that subsystem replaces the body here when it
// arrives and the callers stay as they are.
#pragma once

#include <cstdint>

// --- Threads and start-up state ---

// Marks the calling thread as the main thread (done once per start-up cycle by
// the thread that runs the game). The process's first thread is marked before
// main() runs, so a host that never runs the start-up sequence (a test
// program, a tool) has its own main thread.
void Runner_MarkMainThread();
bool Runner_IsMainThread();

// Whether the script runtime has started (the variable-name map exists).
// Runtime errors are thrown as exceptions only once it has; before that they
// become fatal reports. A host without the start-up sequence counts as
// started; the start-up sequence clears it at its beginning and sets it once
// the runtime is ready.
bool Runtime_HasStarted();
void Runtime_SetStarted(bool started);

// "-headless": no window, no dialogs, nothing that waits for a user. Setting
// it chooses the platform's headless form (platform/system/headless.h), which
// the window and the error dialog take on their own; what is left to ask
// here is run policy (the frame loop, the collector).
bool Runner_IsHeadless();
void Runner_SetHeadless(bool headless);

// --- Room state and the end of the game ---

// The room state the game asked for during the frame: -1 nothing, N >= 0 room
// N, -100 end, -200 restart, -300 load, -400 end at once.
constexpr int32_t ROOM_STATE_NONE = -1;
constexpr int32_t ROOM_STATE_END_AT_ONCE = -400;
void Run_SetRoomState(int32_t state);
int32_t Run_GetRoomState();

// Stops the audio and asks the main window to close. Until there is a window
// it only records the request.
void Runner_RequestQuit();
bool Runner_QuitRequested();
void Runner_ClearQuitRequest();

// Frees the engine subsystems at the end of the game: runs the routine the
// runner installed (nothing without one, as in a host without the start-up).
void Runner_FreeSubsystems();
void Runner_SetFreeSubsystemsRoutine(void (*routine)());
// Ends the process with the game's exit code.
[[noreturn]] void Runner_ExitProcess(int code);

// --- Input ---

// Drops all keyboard and mouse state, through the routine the input state
// installs (nothing until then).
void IO_Clear();
void Runner_SetIOClearRoutine(void (*routine)());

// --- Dialogs and message boxes ---

// Shows the error report; returns 1 when the user chose to end the game, 0
// when they chose to go on (only offered with allowIgnore). There is no window
// to put a dialog in yet: the report is printed on the error console and,
// since nobody can answer, the game goes on whenever going on is allowed. A
// responder (tests, a later windowed form) can give the answer instead.
int ErrorDialog_Show(const char* text, bool allowIgnore);
using ErrorDialogResponder = int (*)(const char* text, bool allowIgnore);
// Installs the responder; null restores the printing form.
void ErrorDialog_SetResponder(ErrorDialogResponder responder);

// A message box with the text; printed on the error console, never blocking.
void ShowMessageBox(const char* text);

// Sends a text to the platform's debug output (standard error here).
void Platform_OutputDebugString(const char* text);

// --- Debugger and debug overlay ---

bool Debug_IsConnected();
// Queues a console text for the connected debugger.
void Debug_QueueConsoleText(const char* text);
// Hands an error report to the connected debugger and services it until it
// answers; returns whether an answer came.
bool Debug_HandOffError(const char* text);

// The running bytecode, for the line and code name of error reports.
struct RunningBytecode {
    const char* codeName;    // null when no bytecode is running
    bool hasDebugInfo;       // the debug information names the code
    int32_t line;            // the current instruction's source line
    const char* sourceLine;  // that line's text
};
// False when no bytecode is running.
bool VMExec_DescribeRunning(RunningBytecode* out);

// --- Names for error reports ---

// The display text of an event; the text may live in a buffer that the next
// call overwrites.
const char* Event_GetName(int32_t eventType, int32_t eventNumber);
const char* Key_GetName(int32_t keyCode);
// Asset names, "<undefined>" when the index names nothing.
const char* Object_GetName(int32_t objectIndex);
const char* Room_GetName(int32_t roomIndex);
const char* TimeLine_GetName(int32_t timelineIndex);
