#include "runner/runner_state.h"

#include "platform/system/process.h"
#include "runtime/runner_hooks.h"

namespace {
RunnerTerminateHook s_terminateHook = nullptr;
}  // namespace

RunnerState& Runner_State()
{
    static RunnerState state;
    return state;
}

const std::string& Runner_GetGameFilePath() { return Runner_State().gameFilePath; }
void Runner_SetGameFilePath(const std::string& path) { Runner_State().gameFilePath = path; }

const std::string& Runner_GetExecutablePath()
{
    static const std::string path = Platform_ExecutablePath();
    return path;
}

void Runner_Terminate(int code)
{
    if (s_terminateHook) s_terminateHook(code);
    Runner_ExitProcess(code);
}

void Runner_SetTerminateHook(RunnerTerminateHook hook) { s_terminateHook = hook; }
