#include "runner/runner_state.h"

#include <filesystem>
#include <system_error>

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
    static const std::string path = [] {
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : self.string();
    }();
    return path;
}

void Runner_Terminate(int code)
{
    if (s_terminateHook) s_terminateHook(code);
    Runner_ExitProcess(code);
}

void Runner_SetTerminateHook(RunnerTerminateHook hook) { s_terminateHook = hook; }
