#include "platform/files/platform_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PlatformEntryInfo InfoOf(const struct stat& info)
{
    PlatformEntryInfo out;
    if (S_ISREG(info.st_mode)) out.kind = PlatformEntryKind::File;
    else if (S_ISDIR(info.st_mode)) out.kind = PlatformEntryKind::Folder;
    else if (S_ISLNK(info.st_mode)) out.kind = PlatformEntryKind::Link;
    else out.kind = PlatformEntryKind::Other;
    out.ownerCanWrite = (info.st_mode & S_IWUSR) != 0;
    out.ownerCanEnter = (info.st_mode & S_IXUSR) != 0;
    out.size = static_cast<int64_t>(info.st_size);
    return out;
}

int ErrorOr(bool ok) { return ok ? 0 : (errno != 0 ? errno : EIO); }

// The walk of PlatformFiles_RemoveTree; true when the entry is gone.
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

bool PlatformFiles_IsNotFound(int error) { return error == ENOENT; }
bool PlatformFiles_IsAlreadyThere(int error) { return error == EEXIST; }
bool PlatformFiles_IsNotAFolder(int error) { return error == ENOTDIR; }
int PlatformFiles_NotAFolderError() { return ENOTDIR; }
size_t PlatformFiles_MaxPathLength() { return PATH_MAX; }

int PlatformFiles_Query(const char* path, bool followLinks, PlatformEntryInfo* out)
{
    if (path == nullptr || *path == '\0') return ENOENT;
    struct stat info;
    if ((followLinks ? stat(path, &info) : lstat(path, &info)) != 0) return ErrorOr(false);
    *out = InfoOf(info);
    return 0;
}

int PlatformFiles_QueryOpen(FILE* file, PlatformEntryInfo* out)
{
    if (file == nullptr) return EBADF;
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return ErrorOr(false);
    *out = InfoOf(info);
    return 0;
}

int PlatformFiles_ListFolder(const char* path, std::vector<std::string>* out)
{
    DIR* dir = opendir(path);
    if (dir == nullptr) return ErrorOr(false);
    int error = 0;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        out->emplace_back(entry->d_name);
    }
    closedir(dir);
    return error;
}

bool PlatformFiles_MatchName(const char* pattern, const char* name)
{
    return fnmatch(pattern, name, FNM_CASEFOLD) == 0;
}

int PlatformFiles_MakeFolder(const char* path, bool privateToUser)
{
    return ErrorOr(mkdir(path, privateToUser ? 0700 : 0777) == 0);
}

int PlatformFiles_MakeUniqueFolder(std::string* pathTemplate)
{
    std::vector<char> buffer(pathTemplate->begin(), pathTemplate->end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return ErrorOr(false);
    *pathTemplate = buffer.data();
    return 0;
}

int PlatformFiles_RemoveFile(const char* path) { return ErrorOr(unlink(path) == 0); }

int PlatformFiles_RemoveTree(const char* path)
{
    if (path == nullptr || *path == '\0') return ENOENT;
    errno = 0;
    return ErrorOr(RemoveEntry(path));
}

int PlatformFiles_RenameNoReplace(const char* oldPath, const char* newPath)
{
    // renameat2 refuses an existing target in one step; where the file
    // system does not offer that, a hard link does the same for a file (it
    // fails on an existing name) before the old name goes.
    if (renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info;
    if (lstat(oldPath, &info) != 0) return ErrorOr(false);
    if (!S_ISDIR(info.st_mode)) {
        if (link(oldPath, newPath) == 0) {
            unlink(oldPath);
            return 0;
        }
        if (errno == EEXIST) return EEXIST;
    }
    if (lstat(newPath, &info) == 0) return EEXIST;
    return ErrorOr(std::rename(oldPath, newPath) == 0);
}

int PlatformFiles_RenameReplacing(const char* oldPath, const char* newPath)
{
    return ErrorOr(std::rename(oldPath, newPath) == 0);
}

int PlatformFiles_WriteNew(const char* path, const void* bytes, size_t length)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorOr(false);
    const auto* p = static_cast<const char*>(bytes);
    size_t left = length;
    int error = 0;
    while (error == 0 && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (error == 0 && fdatasync(fd) != 0) error = ErrorOr(false);
    if (close(fd) != 0 && error == 0) error = ErrorOr(false);
    if (error != 0) unlink(path);
    return error;
}

std::string PlatformFiles_CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string PlatformFiles_RealPath(const char* path)
{
    if (path == nullptr || *path == '\0') return std::string();
    char* real = realpath(path, nullptr);
    if (real == nullptr) return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

std::string PlatformFiles_UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string base = (home != nullptr && *home != '\0') ? home : PlatformFiles_CurrentFolder();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/.local/share";
}

std::string PlatformFiles_UserCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string base = (home != nullptr && *home != '\0') ? home : PlatformFiles_CurrentFolder();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/.cache";
}

std::string PlatformFiles_TempFolder()
{
    const char* env = std::getenv("TMPDIR");
    return env != nullptr && env[0] == '/' ? std::string(env) : std::string("/tmp");
}
