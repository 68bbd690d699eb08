#include "data/files/file_roots.h"

#include <atomic>
#include <mutex>

#include "data/files/file_paths.h"
#include "platform/files/platform_files.h"
#include "runtime/console.h"

namespace {

struct Roots {
    std::string gameName;
    std::string dataFilePath;
    std::string saveOverride;
    std::string bundleOverride;
    std::string save;         // computed, "" until first use
    std::string bundle;       // computed, "" until first use
    std::string working;      // "" while unset (a set one is never empty)
};

std::mutex s_mutex;
Roots s_roots;
std::atomic<bool> s_sandboxOffRequested{false};
std::atomic<bool> s_liveWallpaper{false};

// A path as a cleaned absolute one; a relative one is taken from the current
// directory.
std::string AbsoluteForm(const std::string& path)
{
    std::string unified = Path_UnifySeparators(path);
    if (!Path_IsAbsolute(unified)) unified = Path_Join(Path_CurrentDirectory(), unified);
    return Path_Clean(unified);
}

// A folder as AbsoluteForm gives it, ending in "/".
std::string FolderForm(const std::string& folder)
{
    std::string clean = AbsoluteForm(folder);
    if (clean.back() != '/') clean += '/';
    return clean;
}

std::string FolderOfFile(const std::string& path)
{
    std::string clean = AbsoluteForm(path);
    size_t cut = clean.find_last_of('/');
    return cut == 0 ? std::string("/") : clean.substr(0, cut);
}

constexpr const char* kDefaultFolderName = "Brennik";

std::string GameFolderLocked() { return Path_SafeFolderName(s_roots.gameName, kDefaultFolderName); }

}  // namespace

std::string FileRoots_GameFolderName()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return GameFolderLocked();
}

void FileRoots_SetGameName(const char* name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_roots.gameName = name ? name : "";
    s_roots.save.clear();
}

void FileRoots_SetDataFilePath(const char* path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_roots.dataFilePath = path ? path : "";
    s_roots.bundle.clear();
}

void FileRoots_OverrideSaveDirectory(const char* folder)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_roots.saveOverride = (folder && *folder) ? FolderForm(folder) : "";
    s_roots.save.clear();
}

void FileRoots_OverrideBundleDirectory(const char* folder)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_roots.bundleOverride = (folder && *folder) ? FolderForm(folder) : "";
    s_roots.bundle.clear();
}

void FileRoots_Reset()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_roots = Roots();
    s_sandboxOffRequested = false;
}

std::string Runner_GetBundleDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_roots.bundle.empty()) {
        if (!s_roots.bundleOverride.empty()) s_roots.bundle = s_roots.bundleOverride;
        else if (!s_roots.dataFilePath.empty()) s_roots.bundle = FolderForm(FolderOfFile(s_roots.dataFilePath));
        else s_roots.bundle = FolderForm(Path_CurrentDirectory());
    }
    return s_roots.bundle;
}

std::string Runner_GetSaveDirectory()
{
    std::string save;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_roots.save.empty()) {
            first = true;
            if (!s_roots.saveOverride.empty()) s_roots.save = s_roots.saveOverride;
            else s_roots.save = FolderForm(Path_Join(PlatformFiles_UserDataFolder(), GameFolderLocked()));
        }
        save = s_roots.save;
    }
    if (first) g_pDebugConsole->Output("SavePrePend = %s\n", save.c_str());
    return save;
}

void Runner_SetWorkingDirectory(const char* dataFilePath)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_roots.working.empty() || dataFilePath == nullptr || *dataFilePath == '\0') return;
    s_roots.working = FolderOfFile(dataFilePath);
    const std::string rule(73, '#');
    g_pDebugConsole->Output("%s\n", rule.c_str());
    g_pDebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_roots.working.c_str());
    g_pDebugConsole->Output("%s\n", rule.c_str());
}

std::string Runner_GetWorkingDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_roots.working;
}

void File_SetSandboxOff(bool off) { s_sandboxOffRequested = off; }
bool File_SandboxOff() { return s_sandboxOffRequested && !s_liveWallpaper; }

void LiveWallpaper_SetActive(bool active) { s_liveWallpaper = active; }
bool LiveWallpaper_Active() { return s_liveWallpaper; }
