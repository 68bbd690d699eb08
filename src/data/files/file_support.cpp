#include "data/files/file_support.h"

#include <cstdlib>

#include "data/containers/utf8_text.h"
#include "platform/files/platform_files.h"

std::string Path_GetDirectory(const char* path, bool keepSeparator)
{
    if (path == nullptr) return std::string();
    const char* separator = UTF8_FindLastOf(path, '\\', '/');
    if (separator == nullptr) return std::string();
    size_t length = static_cast<size_t>(separator - path) + (keepSeparator ? 1 : 0);
    return std::string(path, length);
}

bool Env_GetVariable(const char* name, std::string* out)
{
    out->clear();
    if (name == nullptr) return false;
    const char* value = std::getenv(name);
    if (value == nullptr) return false;
    *out = value;
    return true;
}

int File_RenameUTF8(const char* oldPath, const char* newPath)
{
    if (oldPath == nullptr || newPath == nullptr || *oldPath == '\0' || *newPath == '\0') return -1;
    return PlatformFiles_RenameNoReplace(oldPath, newPath) == 0 ? 0 : -1;
}

bool Directory_CreateUTF8(const char* path)
{
    return path != nullptr && *path != '\0' && PlatformFiles_MakeFolder(path, false) == 0;
}

bool Directory_RemoveTree(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    return PlatformFiles_RemoveTree(path) == 0;
}

bool Support_QueryFalse() { return false; }

std::string Path_GetDrive(const char* path)
{
    if (path == nullptr || path[0] == '\0' || path[1] != ':') return std::string();
    return std::string(path, 2);
}

std::string Path_GetFileName(const char* path)
{
    if (path == nullptr) return std::string();
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

std::string Path_GetExtension(const char* path)
{
    const std::string name = Path_GetFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}
