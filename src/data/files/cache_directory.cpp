#include "data/files/cache_directory.h"

#include "data/files/file_directories.h"
#include "data/files/file_grants.h"
#include "data/files/file_roots.h"
#include "platform/files/platform_files.h"
#include "runtime/console.h"

namespace {
std::string s_path;
bool s_created = false;
}  // namespace

std::string Runner_CreateCacheDirectory()
{
    if (s_created) return s_path;
    const std::string name = FileRoots_GameFolderName();
    if (name.empty()) return std::string();
    std::string base = PlatformFiles_UserCacheFolder();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string path = base + "/" + name;
    if (path.size() >= PlatformFiles_MaxPathLength()) {
        g_pErrorConsole->Output("Unable to create cache directory - buffer too short for GetTempPath() path\n");
        return std::string();
    }
    if (!Directory_CreateTree(base.c_str())) {
        g_pErrorConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(), 0u);
        return std::string();
    }
    int error = PlatformFiles_MakeFolder(path.c_str(), true);
    if (error != 0 && PlatformFiles_IsAlreadyThere(error)) {
        // Kept from an earlier run: it must be a folder, not a link to one.
        PlatformEntryInfo info;
        error = PlatformFiles_Query(path.c_str(), false, &info);
        if (error == 0 && info.kind != PlatformEntryKind::Folder) error = PlatformFiles_NotAFolderError();
    }
    if (error != 0) {
        g_pErrorConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(), static_cast<unsigned>(error));
        return std::string();
    }
    s_path = path + "/";
    FileGrant_Add(&g_BundleGrants, s_path.c_str(), FILE_GRANT_FOLDER);
    FileGrant_Add(&g_SaveAreaGrants, s_path.c_str(), FILE_GRANT_FOLDER);
    s_created = true;
    return s_path;
}

void Runner_ForgetCacheDirectory()
{
    if (s_created) {
        FileGrant_Revoke(&g_BundleGrants, s_path.c_str());
        FileGrant_Revoke(&g_SaveAreaGrants, s_path.c_str());
    }
    s_path.clear();
    s_created = false;
}
