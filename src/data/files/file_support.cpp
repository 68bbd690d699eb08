#include "data/files/file_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/containers/utf8_text.h"

namespace {

bool RemoveEntry(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;

    // A folder we may not write cannot lose its entries; open it up first.
    if ((info.st_mode & S_IWUSR) == 0 || (info.st_mode & S_IXUSR) == 0)
        chmod(path.c_str(), info.st_mode | S_IRWXU);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ok = RemoveEntry(path + "/" + entry->d_name);
    }
    closedir(dir);
    return ok && rmdir(path.c_str()) == 0;
}

}  // namespace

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
    // The target is never replaced. renameat2 refuses an existing target in
    // one step; where the file system does not offer that, a hard link does
    // the same for a file (it fails on an existing name) before the old name
    // goes.
    if (renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat info;
    if (lstat(oldPath, &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) {
        if (link(oldPath, newPath) == 0) {
            unlink(oldPath);
            return 0;
        }
        if (errno == EEXIST) return -1;
    }
    if (lstat(newPath, &info) == 0) return -1;
    return std::rename(oldPath, newPath) == 0 ? 0 : -1;
}

bool Directory_CreateUTF8(const char* path)
{
    return path != nullptr && *path != '\0' && mkdir(path, 0777) == 0;
}

bool Directory_RemoveTree(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    return RemoveEntry(path);
}

bool Support_QueryFalse() { return false; }
