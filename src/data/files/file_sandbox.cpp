#include "data/files/file_sandbox.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "data/containers/utf8_text.h"
#include "data/files/file_directories.h"
#include "data/files/file_grants.h"
#include "data/files/file_paths.h"
#include "data/files/file_roots.h"
#include "platform/files/platform_files.h"
#include "platform/system/process.h"
#include "runtime/console.h"
#include "platform/files/regular_files.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kSandboxFile = "Files/Base/FileSandbox";

std::atomic<FileJobSubmitter> s_jobSubmitter{nullptr};
std::atomic<uint32_t> s_tempCounter{0};

// --- Symbolic links ---

// Whether the path, with its symbolic links followed, still lies inside the
// root (itself resolved, as the root may sit behind a link such as /tmp), or
// else where it leads is granted.
bool StaysInsideOrGranted(const std::string& path, const std::string& root, const FileGrantList* grants)
{
    std::string resolved = Path_Resolve(path);
    if (resolved.empty()) return false;
    std::string realRoot = Path_Resolve(Path_Clean(root));
    if (!realRoot.empty() && Path_IsInside(resolved, realRoot)) return true;
    return FileGrant_Allows(grants, resolved.c_str());
}

// --- Case-insensitive bundle lookup ---

bool PathExists(const std::string& path)
{
    PlatformEntryInfo info;
    return PlatformFiles_Query(path.c_str(), false, &info) == 0;
}

// The entry of the folder whose name equals the segment with case ignored;
// the smallest such name when several do, so the answer does not depend on
// the order the system lists them in.
bool FindIgnoringCase(const std::string& folder, const std::string& segment, std::string* found)
{
    std::vector<std::string> names;
    PlatformFiles_ListFolder(folder.c_str(), &names);
    bool any = false;
    for (const std::string& name : names) {
        if (UTF8_CompareNoCase(name.c_str(), segment.c_str()) != 0) continue;
        if (!any || *found > name) *found = name;
        any = true;
    }
    return any;
}

// The real spelling of a path below the bundle folder when it exists only
// with another case; the path as given otherwise.
std::string MatchCaseBelow(const std::string& path, const std::string& root)
{
    if (PathExists(path) || !Path_IsInside(path, root)) return path;
    std::string current = Path_Clean(root);
    std::string_view rest = Path_Below(path, root);
    while (!rest.empty()) {
        size_t cut = rest.find('/');
        std::string segment(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        std::string next = Path_Join(current, segment);
        if (!PathExists(next)) {
            std::string real;
            if (!FindIgnoringCase(current, segment, &real)) return path;
            next = Path_Join(current, real);
        }
        current = std::move(next);
    }
    return current;
}

bool CopyOut(char* out, size_t capacity, const std::string& text)
{
    if (out == nullptr || capacity == 0) return false;
    if (text.size() + 1 > capacity) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool RegularFile(const char* path)
{
    PlatformEntryInfo info;
    return path != nullptr && *path != '\0' && PlatformFiles_Query(path, true, &info) == 0 &&
           info.kind == PlatformEntryKind::File;
}

// --- Asynchronous reads ---

struct AsyncLoad {
    std::string path;
    FileLoadCallback callback;
    void* user;
};

void RunAsyncLoad(void* data)
{
    auto* request = static_cast<AsyncLoad*>(data);
    int32_t length = 0;
    char* block = File_LoadWhole(request->path.c_str(), &length);
    request->callback(block, block ? length : 0, request->user);
    delete request;
}

bool SubmitOnOwnThread(void (*job)(void*), void* data)
{
    try {
        std::thread(job, data).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// --- Mappings ---

bool File_MapToSaveArea(const char* name, std::string* out)
{
    out->clear();
    if (name == nullptr || *name == '\0') return false;
    std::string saveDir = Runner_GetSaveDirectory();
    std::string unified = Path_UnifySeparators(name);
    bool relative = !Path_IsAbsolute(unified);
    std::string candidate = Path_Clean(relative ? Path_Join(saveDir, unified) : unified);
    if (File_SandboxOff()) {
        *out = candidate;
        return true;
    }
    bool granted = FileGrant_Allows(&g_SaveAreaGrants, candidate.c_str());

    // A grant is honoured before the redirection of the game's folder: on
    // Linux the current directory is often the home folder (or "/"), which
    // holds the granted temporary and cache folders.
    std::string chosen;
    bool inSaveArea = false;
    if (Path_IsInside(candidate, saveDir)) {
        chosen = candidate;
        inSaveArea = true;
        if (granted) g_pDebugConsole->Output("Warning! Save location - redirected to: '%s'\n", chosen.c_str());
    } else if (granted) {
        chosen = candidate;
    } else if (!relative) {
        std::string current = Path_CurrentDirectory();
        std::string working = Runner_GetWorkingDirectory();
        if (!current.empty() && Path_IsInside(candidate, current)) {
            chosen = Path_Join(saveDir, Path_Below(candidate, current));
            inSaveArea = true;
        } else if (!working.empty() && Path_IsInside(candidate, working)) {
            chosen = Path_Join(saveDir, Path_Below(candidate, working));
            inSaveArea = true;
        }
    }
    if (chosen.empty() || (inSaveArea && !StaysInsideOrGranted(chosen, saveDir, &g_SaveAreaGrants))) {
        g_pDebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", candidate.c_str());
        return false;
    }
    *out = std::move(chosen);
    return true;
}

bool File_MapToBundle(const char* name, std::string* out)
{
    out->clear();
    if (name == nullptr) return false;
    std::string current = Path_CurrentDirectory();
    std::string unified = Path_UnifySeparators(name);
    std::string candidate = Path_Clean(Path_IsAbsolute(unified) ? unified : Path_Join(current, unified));
    std::string bundle = Runner_GetBundleDirectory();
    std::string working = Runner_GetWorkingDirectory();
    bool sandboxOff = File_SandboxOff();

    // As for the save area, an absolute name that a grant opens outside the
    // bundle is honoured before the redirection of the current directory,
    // which on Linux often holds the granted temporary and cache folders.
    // Relative names always belong to the bundle.
    bool grantedOutside = Path_IsAbsolute(unified) && !Path_IsInside(candidate, bundle) &&
                          FileGrant_Allows(&g_BundleGrants, candidate.c_str());
    std::string chosen;
    bool inBundle = false;
    if (grantedOutside) {
        chosen = candidate;
    } else if (!current.empty() && Path_IsInside(candidate, current)) {
        chosen = Path_IsInside(candidate, bundle) ? candidate : Path_Join(bundle, Path_Below(candidate, current));
        inBundle = true;
    } else if (!working.empty() && Path_IsInside(candidate, working)) {
        chosen = Path_Join(bundle, Path_Below(candidate, working));
        inBundle = true;
    } else if (Path_IsInside(candidate, bundle)) {
        chosen = candidate;
        inBundle = true;
    } else if (sandboxOff || FileGrant_Allows(&g_BundleGrants, candidate.c_str())) {
        chosen = candidate;
    }
    if (inBundle) {
        chosen = MatchCaseBelow(chosen, bundle);
        if (!sandboxOff && !StaysInsideOrGranted(chosen, bundle, &g_BundleGrants)) chosen.clear();
    }
    *out = std::move(chosen);
    return true;
}

int File_SaveAreaPath(char* out, size_t capacity, const char* name)
{
    std::string mapped;
    bool ok = File_MapToSaveArea(name, &mapped);
    if (ok && !CopyOut(out, capacity, mapped)) {
        g_pDebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", mapped.c_str());
        ok = false;
    }
    if (!ok && out != nullptr && capacity > 0) out[0] = '\0';
    return ok ? 0 : -1;
}

int File_BundlePath(char* out, size_t capacity, const char* name)
{
    std::string mapped;
    // A path too long for the buffer leaves it empty (CopyOut) but still
    // answers 0, like a name the bundle does not hold.
    bool ok = File_MapToBundle(name, &mapped);
    if (!(ok && CopyOut(out, capacity, mapped)) && out != nullptr && capacity > 0) out[0] = '\0';
    return ok ? 0 : -1;
}

// --- Existence ---

bool File_ExistsUtf8(const char* path) { return RegularFile(path); }

bool File_ExistsInBundle(const char* name)
{
    std::string path;
    return File_MapToBundle(name, &path) && RegularFile(path.c_str());
}

bool File_ExistsInSaveArea(const char* name)
{
    std::string path;
    return File_MapToSaveArea(name, &path) && RegularFile(path.c_str());
}

bool File_FindExisting(const char* name, std::string* path)
{
    if (File_MapToSaveArea(name, path) && RegularFile(path->c_str())) return true;
    if (File_MapToBundle(name, path) && RegularFile(path->c_str())) return true;
    path->clear();
    return false;
}

// --- Whole files ---

char* File_LoadWhole(const char* path, int32_t* outLength)
{
    if (path == nullptr || *path == '\0') return nullptr;
    FILE* file = File_OpenUtf8(path, "rb");
    if (file == nullptr) return nullptr;
    PlatformEntryInfo info;
    if (PlatformFiles_QueryOpen(file, &info) != 0 || info.kind != PlatformEntryKind::File || info.size < 0 ||
        info.size > static_cast<int64_t>(INT32_MAX - 1)) {
        std::fclose(file);
        return nullptr;
    }
    auto length = static_cast<size_t>(info.size);
    auto* block = static_cast<char*>(MemoryManager_Alloc(length + 1, kSandboxFile, __LINE__, false));
    if (block == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    size_t got = length > 0 ? std::fread(block, 1, length, file) : 0;
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        MemoryManager_Free(block);
        return nullptr;
    }
    // A file that shrank while it was read gives what was there.
    block[got] = '\0';
    if (outLength) *outLength = static_cast<int32_t>(got);
    return block;
}

char* File_LoadFromBundle(const char* name, int32_t* outLength)
{
    std::string path;
    if (!File_MapToBundle(name, &path) || path.empty()) return nullptr;
    return File_LoadWhole(path.c_str(), outLength);
}

char* File_LoadFromSaveArea(const char* name, int32_t* outLength)
{
    std::string path;
    if (!File_MapToSaveArea(name, &path)) return nullptr;
    return File_LoadWhole(path.c_str(), outLength);
}

char* File_LoadExisting(const char* name, int32_t* outLength)
{
    std::string path;
    if (!File_FindExisting(name, &path)) return nullptr;
    return File_LoadWhole(path.c_str(), outLength);
}

bool File_WriteWhole(const char* path, const void* bytes, size_t length)
{
    if (path == nullptr || *path == '\0' || (bytes == nullptr && length > 0)) return false;
    std::string temp;
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = std::string(path) + ".~" + std::to_string(Platform_ProcessId()) + "." +
               std::to_string(s_tempCounter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
        error = PlatformFiles_WriteNew(temp.c_str(), bytes, length);
        if (!PlatformFiles_IsAlreadyThere(error)) break;
    }
    // A failed write has removed its temporary file already.
    if (error != 0) return false;
    if (PlatformFiles_RenameReplacing(temp.c_str(), path) == 0) return true;
    PlatformFiles_RemoveFile(temp.c_str());
    return false;
}

bool File_WriteToSaveArea(const char* name, const void* bytes, size_t length)
{
    std::string path;
    if (!File_MapToSaveArea(name, &path)) return false;
    Path_CreateDirectoryForFile(path.c_str());
    return File_WriteWhole(path.c_str(), bytes, length);
}

bool File_DeleteInSaveArea(const char* name)
{
    std::string path;
    if (!File_MapToSaveArea(name, &path)) return false;
    return PlatformFiles_RemoveFile(path.c_str()) == 0;
}

bool File_LoadFromBundleAsync(const char* name, FileLoadCallback callback, void* user)
{
    if (name == nullptr || callback == nullptr) return false;
    auto* request = new AsyncLoad{std::string(), callback, user};
    File_MapToBundle(name, &request->path);
    FileJobSubmitter submitter = s_jobSubmitter.load();
    bool queued = submitter ? submitter(RunAsyncLoad, request) : SubmitOnOwnThread(RunAsyncLoad, request);
    if (!queued) delete request;
    return queued;
}

void File_SetJobSubmitter(FileJobSubmitter submitter) { s_jobSubmitter.store(submitter); }

FILE* File_OpenUtf8(const char* path, const char* mode)
{
    if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
    // Only regular files: the open of a FIFO would wait for its other end.
    return PlatformFile_OpenRegular(path, mode);
}

void Path_CreateDirectoryForFile(const char* path)
{
    if (path == nullptr) return;
    std::string folder(path);
    size_t cut = folder.find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return;
    folder.erase(cut);
    Directory_CreateTree(folder.c_str());
}
