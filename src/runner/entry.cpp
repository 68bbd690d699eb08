// Process entry of the engine. It finds the game data file beside the
// executable (or where "-game" says) and, until the start-up sequence exists,
// reports what it found.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {
std::string ExecutableDirectory(const char* argv0)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path().string();
}

std::string FindGameFile(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-game") == 0) return argv[i + 1];
    return (std::filesystem::path(ExecutableDirectory(argv[0])) / "data.win").string();
}
}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_EnablePools();
    std::string gameFile = FindGameFile(argc, argv);
    std::error_code error;
    // No data-file reader yet: a file that exists cannot be loaded either.
    if (std::filesystem::is_regular_file(gameFile, error))
        g_pErrorConsole->Output("FAILED to load File %s\n", gameFile.c_str());
    g_pErrorConsole->Output("Unable to find game!!: %s\n", gameFile.c_str());
    return 1;
}
