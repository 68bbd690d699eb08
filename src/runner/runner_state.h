// Process-wide state of the runner, kept across the cycles of the restart
// loop unless a routine says it resets it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunnerState {
    // The process's arguments as the system handed them over, one token
    // each; the first cycle parses them.
    std::vector<std::string> arguments;
    // The command line a relaunch built ('-game "<file>"'); when set, the
    // next cycle parses it instead of the arguments.
    std::string commandLine;
    // Full path of the data file; empty while none is known.
    std::string gameFilePath;
    bool restart = false;       // another cycle runs
    bool running = false;       // the game runs (frames are due)
    bool quitReceived = false;  // the window system asked to quit
    int32_t exitCode = 0;
    bool highPriority = true;  // cleared by "-normalprocesspriority", never set again
    bool minidump = false;
    bool fullMinidump = false;
    std::string minidumpDirectory;
    // The executable's folder, where "data.win" is looked for first.
    std::string executableDirectory;
    // The calendar time (seconds since 1970) when the game started.
    int64_t startTime = 0;
    // The microsecond clock reading when the engine started.
    int64_t startMicroseconds = 0;
};

RunnerState& Runner_State();

// The data file the game runs, as the option parser and the loader see it.
const std::string& Runner_GetGameFilePath();
void Runner_SetGameFilePath(const std::string& path);

// The executable's path (cached /proc/self/exe).
const std::string& Runner_GetExecutablePath();

// Ends the process the way a fatal start-up failure does. Everything that
// must end the process while reading the data file goes through here, so a
// host (a fuzz target, a test) can turn it into an exception instead.
[[noreturn]] void Runner_Terminate(int code);
using RunnerTerminateHook = void (*)(int code);
// The hook must not return (it throws or exits); null restores the exit.
void Runner_SetTerminateHook(RunnerTerminateHook hook);
