#include "runner/entry.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/audio_front.h"
#include "data/files/file_paths.h"
#include "data/files/file_roots.h"
#include "platform/files/regular_files.h"
#include "platform/system/signals.h"
#include "platform/files/platform_files.h"
#include "platform/system/process.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/deferred_delete.h"
#include "runner/game_flow.h"
#include "runner/game_flow_builtins.h"
#include "runner/pause_event.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/subsystems.h"
#include "runner/timing.h"
#include "runner/window/main_window.h"
#include "runtime/console.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/runner_hooks.h"

namespace fs = std::filesystem;

namespace {

void UnpackOne(const fs::path& root, const std::string& name)
{
    std::vector<std::string> segments;
    std::string segment;
    for (char c : name) {
        if (c == '@') {
            segments.push_back(segment);
            segment.clear();
        } else {
            segment += c;
        }
    }
    segments.push_back(segment);
    for (const std::string& s : segments) {
        // An empty first segment spells an absolute path; ".." climbs out.
        if (s.empty() || s == "." || s == ".." || s.find('/') != std::string::npos) {
            g_pErrorConsole->Output("Not unpacking %s: the path it spells leaves the working directory\n", name.c_str());
            return;
        }
    }
    fs::path target = root;
    std::error_code error;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        target /= segments[i];
        fs::create_directory(target, error);
        // A folder that is a link to elsewhere would carry the file out.
        fs::path real = fs::weakly_canonical(target, error);
        if (error || !Path_IsInside(real.string(), root.string())) {
            g_pErrorConsole->Output("Not unpacking %s: the path it spells leaves the working directory\n", name.c_str());
            return;
        }
    }
    target /= segments.back();
    if (fs::exists(fs::symlink_status(target, error))) return;  // a move onto an existing file fails
    fs::rename(root / name, target, error);
}

std::string ExecutableDirectory(const char* argv0)
{
    std::string self = Runner_GetExecutablePath();
    std::error_code error;
    if (self.empty() && argv0) self = fs::absolute(argv0, error).string();
    return fs::path(self).parent_path().string();
}

}  // namespace

void Runner_RaisePriority()
{
    g_pErrorConsole->Output("Attempting to use high process priority settings\n");
    int error = Platform_SetProcessPriority(PlatformPriority::High);
    if (error == 0) {
        g_pErrorConsole->Output("Set process priority to HIGH_PRIORITY_CLASS\n");
        return;
    }
    g_pErrorConsole->Output("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x%08x), "
                            "trying ABOVE_NORMAL_PRIORITY_CLASS\n",
                            static_cast<unsigned>(error));
    error = Platform_SetProcessPriority(PlatformPriority::AboveNormal);
    if (error == 0) g_pErrorConsole->Output("Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n");
    else
        g_pErrorConsole->Output(
            "!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x%08x)\n",
            static_cast<unsigned>(error));
}

void Runner_UnpackFlattenedFiles(const std::string& folder)
{
    std::error_code error;
    fs::path root = fs::canonical(folder, error);
    if (error) return;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || name.find('@') == std::string::npos) continue;
        PlatformEntryInfo info;
        if (PlatformFiles_Query(entry.path().c_str(), false, &info) != 0 || info.kind != PlatformEntryKind::File)
            continue;
        if (!info.ownerCanWrite) continue;  // read-only
        names.push_back(name);
    }
    for (const std::string& name : names) UnpackOne(root, name);
}

bool Runner_RunCycle()
{
    RunnerState& state = Runner_State();
    state.restart = false;

    // The data file beside the executable is the default game.
    fs::path besides = fs::path(state.executableDirectory) / "data.win";
    // Looked at, not opened: a FIFO of that name must not hold the start.
    if (PlatformFile_Kind(besides.c_str()) == PlatformFileKind::Regular) Runner_SetGameFilePath(besides.string());
    if (state.commandLine.empty()) Runner_ParseArguments(state.arguments);
    else Runner_ParseCommandLine(state.commandLine.c_str());
    if (!Runner_GetGameFilePath().empty()) {
        std::error_code error;
        Runner_SetGameFilePath(fs::absolute(Runner_GetGameFilePath(), error).lexically_normal().string());
    }
    if (!Runner_InitSubsystems()) {
        state.restart = false;
        return false;
    }
    Timing_SetSchedulerResolution(static_cast<int32_t>(Timing_GetCapabilities().minimumPeriod));
    if (state.highPriority) Runner_RaisePriority();

    Runner_StartGame();
    // A game that did not start ends the process with an error code, so a
    // script or a test sees the failure.
    if (Runner_StartFailed()) state.exitCode = 1;

    if (!Runner_IsHeadless()) {
        while (state.running) {
            Run_Frame();
            Window_ProcessMessages();
        }
    }
    if (!state.running) Run_EndGame();
    if (Audio_IsRunning()) Audio_Quit();
    Runner_FreeSubsystems();
    Runner_PrepareRelaunch();
    Runner_ResetState();
    return state.restart;
}

void Runner_ResetState() { Lifecycle_Reset(Engine_Subsystems()); }

int Runner_Main(int argc, char** argv)
{
    RunnerState& state = Runner_State();
    state.exitCode = 0;
    Runner_MarkMainThread();
    // SIGTERM and SIGINT end the game as closing its window does.
    PlatformSignals_InstallStopHandlers();
    state.executableDirectory = ExecutableDirectory(argc > 0 ? argv[0] : nullptr);
    // Each argument is one token as it stands: joining them into a line and
    // splitting it again would let a quote inside one argument start options.
    state.arguments.assign(argv, argv + argc);
    state.commandLine.clear();
    std::error_code error;
    Runner_UnpackFlattenedFiles(fs::current_path(error).string());
    while (Runner_RunCycle()) {
    }
    if (Timing_GetSchedulerResolution() >= 0) Timing_SetSchedulerResolution(0);
    std::fflush(stdout);
    return state.exitCode;
}
