#include "data/files/temp_directory.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "data/files/file_grants.h"
#include "data/files/file_paths.h"
#include "data/files/file_roots.h"
#include "data/files/file_support.h"
#include "platform/files/platform_files.h"
#include "platform/system/process.h"
#include "runtime/console.h"

namespace {

// After this many taken numbers in a row somebody is filling the names in
// ahead of us; a random suffix cannot be guessed.
constexpr int32_t kNumberedAttempts = 1000;
// Room for ".<n>" (up to 20 digits with a sign), ".XXXXXX" and the final "/".
constexpr size_t kSuffixRoom = 32;

std::mutex s_mutex;
std::string s_path;  // ends in "/"; "" while there is none
long s_owner = 0;
bool s_exitHookInstalled = false;

std::string SystemTempFolder()
{
    std::string base = Path_Clean(PlatformFiles_TempFolder());
    // The resolved form, so that a path the game gets back and the sandbox's
    // own resolution of it agree.
    std::string real = PlatformFiles_RealPath(base.c_str());
    return real.empty() ? base : real;
}

void ReportFailure(const std::string& path, int error)
{
    g_pDebugConsole->Output("Unable to create temporary directory %s (%u)\n", path.c_str(),
                            static_cast<unsigned>(error));
}

// Removes the kept folder; the caller holds the lock.
void RemoveLocked()
{
    if (s_path.empty()) return;
    Directory_RemoveTree(s_path.c_str());
    FileGrant_Revoke(&g_BundleGrants, s_path.c_str());
    FileGrant_Revoke(&g_SaveAreaGrants, s_path.c_str());
    s_path.clear();
}

// A process that ends through exit() without the cycle's shutdown (a failed
// load, a fatal error) still takes its folder along. A child made by fork()
// shares the kept path but not the folder's ownership.
void RemoveAtExit()
{
    // An exit from inside a create or delete on another thread leaves the
    // folder rather than waiting on a lock that is never given back.
    std::unique_lock<std::mutex> lock(s_mutex, std::try_to_lock);
    if (!lock.owns_lock() || s_path.empty() || Platform_ProcessId() != s_owner) return;
    Directory_RemoveTree(s_path.c_str());
    s_path.clear();
}

}  // namespace

bool TempDirectory_Make(const std::string& base, const std::string& name, int64_t firstNumber, std::string* out)
{
    out->clear();
    if (base.size() + name.size() + kSuffixRoom >= PlatformFiles_MaxPathLength()) {
        g_pDebugConsole->Output("Unable to create temporary directory - buffer too short for GetTempPath() path\n");
        return false;
    }
    const std::string stem = Path_Join(base, name) + ".";
    int64_t n = firstNumber;
    for (int32_t attempt = 0; attempt < kNumberedAttempts; ++attempt, ++n) {
        std::string path = stem + std::to_string(n);
        // Making a folder never follows or reuses what is there: an existing
        // folder, file or link of that name fails as already there.
        int error = PlatformFiles_MakeFolder(path.c_str(), true);
        if (error == 0) {
            *out = std::move(path);
            return true;
        }
        if (!PlatformFiles_IsAlreadyThere(error)) {
            ReportFailure(path, error);
            return false;
        }
    }
    std::string pattern = stem + std::to_string(n) + ".XXXXXX";
    std::string made = pattern;
    if (int error = PlatformFiles_MakeUniqueFolder(&made); error != 0) {
        ReportFailure(pattern, error);
        return false;
    }
    *out = std::move(made);
    return true;
}

void Runner_CreateTempDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    RemoveLocked();
    std::string path;
    if (!TempDirectory_Make(SystemTempFolder(), FileRoots_GameFolderName(), static_cast<int64_t>(std::time(nullptr)),
                            &path))
        return;
    s_path = path + "/";
    s_owner = Platform_ProcessId();
    FileGrant_Add(&g_BundleGrants, s_path.c_str(), FILE_GRANT_FOLDER);
    FileGrant_Add(&g_SaveAreaGrants, s_path.c_str(), FILE_GRANT_FOLDER);
    if (!s_exitHookInstalled) s_exitHookInstalled = std::atexit(&RemoveAtExit) == 0;
}

void Runner_DeleteTempDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    RemoveLocked();
}

std::string Runner_GetTempDirectory()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_path;
}
