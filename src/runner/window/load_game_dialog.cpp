#include "runner/window/load_game_dialog.h"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/rvalue.h"

extern char** environ;

namespace {

constexpr size_t kMaxPath = 2048;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Runs the dialog program (an argument list, no shell) and gives what it
// prints; false when it cannot run or the user cancelled.
bool RunDialog(std::string* chosen)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char program[] = "zenity";
    char select[] = "--file-selection";
    char filter[] = "--file-filter=All Files (*.*) | *";
    char* arguments[] = {program, select, filter, nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        if (chosen->size() < kMaxPath) chosen->append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    while (!chosen->empty() && (chosen->back() == '\n' || chosen->back() == '\r')) chosen->pop_back();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !chosen->empty() && chosen->size() < kMaxPath;
}

}  // namespace

char* LoadGame_ShowDialog()
{
    if (!HasDisplay()) return nullptr;
    std::string chosen;
    if (!RunDialog(&chosen)) return nullptr;
    return String_Duplicate(chosen.c_str());
}
