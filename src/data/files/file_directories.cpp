#include "data/files/file_directories.h"

#include <string>

#include "data/files/file_paths.h"
#include "platform/files/platform_files.h"
#include "runtime/console.h"

bool Directory_ExistsUtf8(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    PlatformEntryInfo info;
    return PlatformFiles_Query(path, true, &info) == 0 && info.kind == PlatformEntryKind::Folder;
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
        int error = PlatformFiles_MakeFolder(level.c_str(), false);
        if (error != 0 && !PlatformFiles_IsAlreadyThere(error)) {
            g_pErrorConsole->Output("Error creating directory %s (error code %u)\n", full.c_str(),
                                   static_cast<unsigned>(error));
            return false;
        }
        if (cut == std::string::npos) break;
    }
    if (Directory_ExistsUtf8(full.c_str())) return true;
    g_pErrorConsole->Output("Error creating directory %s (error code %u)\n", full.c_str(), static_cast<unsigned>(PlatformFiles_NotAFolderError()));
    return false;
}
