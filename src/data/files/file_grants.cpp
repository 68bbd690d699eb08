#include "data/files/file_grants.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "data/containers/utf8_text.h"
#include "data/files/file_paths.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"

FileGrantList g_BundleGrants;
FileGrantList g_SaveAreaGrants;

namespace {

constexpr const char* kGrantFile = "Files/Base/FileGrant";

bool FolderCovers(const char* folder, const char* path)
{
    std::string root(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || std::strlen(path) < root.size()) return false;
    if (UTF8_CompareN(root.c_str(), path, UTF8_Length(root.c_str())) != 0) return false;
    // A grant of "/tmp/game" must not open "/tmp/gameX".
    char next = path[root.size()];
    return next == '\0' || next == '/' || root == "/";
}

std::string GrantForm(const char* path)
{
    std::string unified = Path_UnifySeparators(path);
    return Path_IsAbsolute(unified) ? Path_Clean(unified) : unified;
}

}  // namespace

void FileGrant_Add(FileGrantList* list, const char* path, int kind)
{
    if (list == nullptr || path == nullptr) return;
    std::string form = GrantForm(path);
    void* memory = MemoryManager_Alloc(sizeof(FileGrant), kGrantFile, __LINE__, true);
    auto* entry = new (memory) FileGrant{list->head.load(std::memory_order_relaxed), String_Duplicate(form.c_str()),
                                         kind == FILE_GRANT_FOLDER ? FILE_GRANT_FOLDER : FILE_GRANT_FILE};
    list->head.store(entry, std::memory_order_release);
}

bool FileGrant_CoversByPrefix(const FileGrantList* list, const char* path)
{
    if (list == nullptr || path == nullptr) return false;
    for (FileGrant* e = list->head.load(std::memory_order_acquire); e; e = e->next)
        if (e->kind.load(std::memory_order_acquire) == FILE_GRANT_FOLDER && FolderCovers(e->path, path)) return true;
    return false;
}

bool FileGrant_Allows(const FileGrantList* list, const char* path)
{
    if (list == nullptr || path == nullptr) return false;
    for (FileGrant* e = list->head.load(std::memory_order_acquire); e; e = e->next) {
        const int kind = e->kind.load(std::memory_order_acquire);
        if (kind == FILE_GRANT_FOLDER && FolderCovers(e->path, path)) return true;
        if (kind == FILE_GRANT_FILE && UTF8_CompareNoCase(e->path, path) == 0) return true;
    }
    return false;
}

void FileGrant_Revoke(FileGrantList* list, const char* path)
{
    if (list == nullptr || path == nullptr) return;
    std::string form = GrantForm(path);
    for (FileGrant* e = list->head.load(std::memory_order_acquire); e; e = e->next)
        if (form == e->path) e->kind.store(FILE_GRANT_REVOKED, std::memory_order_release);
}

void FileGrant_Clear(FileGrantList* list)
{
    if (list == nullptr) return;
    FileGrant* e = list->head.exchange(nullptr, std::memory_order_acq_rel);
    while (e) {
        FileGrant* next = e->next;
        MemoryManager_Free(e->path);
        MemoryManager_Free(e);
        e = next;
    }
}
