#include "data/files/file_system.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "data/containers/utf8_text.h"
#include "data/files/file_directories.h"
#include "data/files/file_sandbox.h"
#include "data/files/file_support.h"
#include "platform/files/platform_files.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {

struct FindList {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    size_t index = 0;
    bool active = false;
};

FindList s_find;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The attributes of a path, or -1 when it does not exist.
int32_t AttributesOf(const std::string& path, const char* entryName)
{
    PlatformEntryInfo info;
    if (path.empty() ||
        (PlatformFiles_Query(path.c_str(), true, &info) != 0 && PlatformFiles_Query(path.c_str(), false, &info) != 0))
        return -1;
    int32_t attributes = 0;
    if (info.kind == PlatformEntryKind::Folder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!info.ownerCanWrite) attributes |= FILE_ATTRIBUTE_READONLY;
    if (entryName != nullptr && entryName[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes & FILE_ATTRIBUTE_MASK;
}

const char* BaseName(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

bool Taken(int32_t entry, int32_t asked)
{
    if (entry & FILE_ATTRIBUTE_DIRECTORY) return (asked & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return asked == 0 || asked == FILE_ATTRIBUTE_DIRECTORY || (entry & asked & FILE_ATTRIBUTE_MASK) != 0;
}

// Adds the entries of the mapped mask's folder that match its last segment.
void Enumerate(const std::string& mappedMask, int32_t asked, FindList* list)
{
    if (mappedMask.empty()) return;
    size_t cut = mappedMask.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".") : mappedMask.substr(0, std::max<size_t>(cut, 1));
    std::string pattern = cut == std::string::npos ? mappedMask : mappedMask.substr(cut + 1);
    // "*.*" names every entry, those without a dot too.
    if (pattern == "*.*") pattern = "*";
    std::vector<std::string> names;
    PlatformFiles_ListFolder(folder.c_str(), &names);
    for (const std::string& name : names) {
        if (!PlatformFiles_MatchName(pattern.c_str(), name.c_str())) continue;
        int32_t attributes = AttributesOf(folder + "/" + name, name.c_str());
        if (attributes < 0 || !Taken(attributes, asked)) continue;
        if (list->seen.insert(name).second) list->names.push_back(name);
    }
}

// The save-area path when the name exists there, else the bundle path when it
// exists there, else "".
std::string ResolveExisting(const char* name)
{
    std::string path;
    File_FindExisting(name, &path);
    return path;
}

// The position of the last separator, or -1.
ptrdiff_t LastSeparator(const char* name)
{
    const char* separator = UTF8_FindLastOf(name, '\\', '/');
    return separator == nullptr ? -1 : separator - name;
}

}  // namespace

// --- Existence and changes ---

bool File_Exists(const char* name) { return File_ExistsInBundle(name) || File_ExistsInSaveArea(name); }

bool File_Delete(const char* name) { return File_ExistsInSaveArea(name) && File_DeleteInSaveArea(name); }

bool File_Rename(const char* oldName, const char* newName)
{
    std::string from;
    std::string to;
    if (!File_MapToSaveArea(oldName, &from) || !File_ExistsUtf8(from.c_str())) return false;
    if (!File_MapToSaveArea(newName, &to)) return false;
    return File_RenameUTF8(from.c_str(), to.c_str()) == 0;
}

int32_t File_Copy(const char* from, const char* to)
{
    std::string source = ResolveExisting(from);
    std::string target;
    File_MapToSaveArea(to, &target);
    Path_CreateDirectoryForFile(target.c_str());

    int32_t length = 0;
    char* block = File_LoadWhole(source.c_str(), &length);
    if (block == nullptr) block = File_LoadFromBundle(from, &length);
    if (block == nullptr) {
        g_pMainConsole->Output("Unable to open source file %s\n", source.c_str());
        return -1;
    }
    // Written whole through a temporary file, so the copy is never half made.
    bool written = File_WriteWhole(target.c_str(), block, static_cast<size_t>(length));
    MemoryManager_Free(block);
    if (!written) {
        g_pMainConsole->Output("Unable to open destination file %s\n", target.c_str());
        return -1;
    }
    return 0;
}

bool Directory_Exists(const char* name)
{
    std::string path;
    if (File_MapToSaveArea(name, &path) && Directory_ExistsUtf8(path.c_str())) return true;
    return File_MapToBundle(name, &path) && Directory_ExistsUtf8(path.c_str());
}

bool Directory_Create(const char* name)
{
    std::string path;
    return File_MapToSaveArea(name, &path) && Directory_CreateTree(path.c_str());
}

void Directory_Destroy(const char* name)
{
    std::string path;
    if (File_MapToSaveArea(name, &path) && !path.empty()) Directory_RemoveTree(path.c_str());
}

int32_t File_GetAttributes(const char* name)
{
    std::string path;
    int32_t attributes = -1;
    if (File_MapToSaveArea(name, &path)) attributes = AttributesOf(path, BaseName(path));
    if (attributes < 0 && File_MapToBundle(name, &path)) attributes = AttributesOf(path, BaseName(path));
    return attributes < 0 ? 0 : attributes;
}

// --- Listing ---

bool File_FindFirst(const char* mask, int32_t attributes, std::string* name)
{
    s_find = FindList();
    name->clear();
    std::string mapped;
    if (File_MapToSaveArea(mask, &mapped)) Enumerate(mapped, attributes, &s_find);
    if (File_MapToBundle(mask, &mapped)) Enumerate(mapped, attributes, &s_find);
    if (s_find.names.empty()) return false;
    s_find.active = true;
    *name = s_find.names[0];
    return true;
}

bool File_FindNext(std::string* name)
{
    name->clear();
    if (!s_find.active) return false;
    if (s_find.index < s_find.names.size()) ++s_find.index;
    if (s_find.index >= s_find.names.size()) return false;
    *name = s_find.names[s_find.index];
    return true;
}

void File_FindClose()
{
    if (s_find.active) s_find = FindList();
}

// --- Names ---

std::string Filename_Name(const char* name)
{
    if (name == nullptr) return std::string();
    ptrdiff_t cut = LastSeparator(name);
    return std::string(name + cut + 1);
}

std::string Filename_Path(const char* name)
{
    if (name == nullptr || *name == '\0') return std::string();
    ptrdiff_t cut = LastSeparator(name);
    if (cut > 0) return std::string(name, static_cast<size_t>(cut) + 1);
    std::string resolved = ResolveExisting(name);
    if (resolved.empty()) return std::string();
    std::string folder = Path_GetDirectory(resolved.c_str(), true);
    if (folder.empty() || !IsSeparator(folder.back())) folder += '/';
    return folder;
}

std::string Filename_Dir(const char* name)
{
    if (name == nullptr || *name == '\0') return std::string();
    std::string folder = Path_GetDirectory(name, false);
    if (folder.empty()) {
        std::string resolved = ResolveExisting(name);
        if (resolved.empty()) return std::string();
        folder = Path_GetDirectory(resolved.c_str(), false);
    }
    if (folder.size() >= 2 && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

std::string Filename_Drive(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[1] != ':') return std::string();
    return std::string(name, 2);
}

std::string Filename_Ext(const char* name)
{
    if (name == nullptr) return std::string();
    const char* dot = UTF8_FindLastOf(name, '.', '.');
    return dot == nullptr ? std::string() : std::string(dot);
}

std::string Filename_ChangeExt(const char* name, const char* ext)
{
    if (name == nullptr) return std::string();
    std::string extension = ext != nullptr ? ext : "";
    const char* dot = UTF8_FindLastOf(name, '.', '.');
    if (dot != nullptr) return std::string(name, static_cast<size_t>(dot - name)) + extension;
    if (!extension.empty() && extension[0] != '.') return std::string(name) + "." + extension;
    return std::string(name) + extension;
}
