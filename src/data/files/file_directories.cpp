#include "data/files/file_directories.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "data/files/file_paths.h"
#include "runtime/console.h"

bool Directory_ExistsUtf8(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Directory_CreateTree(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    std::string full = Path_UnifySeparators(path);
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    if (Directory_ExistsUtf8(full.c_str())) return true;
    // Create each missing level from the top down.
    for (size_t cut = full.find('/', 1);; cut = full.find('/', cut + 1)) {
        std::string level = full.substr(0, cut);
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
            g_pMainConsole->Output("Error creating directory %s (error code %u)\n", full.c_str(),
                                   static_cast<unsigned>(errno));
            return false;
        }
        if (cut == std::string::npos) break;
    }
    if (Directory_ExistsUtf8(full.c_str())) return true;
    g_pMainConsole->Output("Error creating directory %s (error code %u)\n", full.c_str(), static_cast<unsigned>(ENOTDIR));
    return false;
}
