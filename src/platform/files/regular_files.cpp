#include "platform/files/regular_files.h"

#include "platform/files/platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

PlatformFileKind PlatformFile_Kind(const char* path)
{
    PlatformEntryInfo info;
    if (path == nullptr || *path == '\0' || PlatformFiles_Query(path, true, &info) != 0) return PlatformFileKind::Missing;
    switch (info.kind) {
    case PlatformEntryKind::File: return PlatformFileKind::Regular;
    case PlatformEntryKind::Folder: return PlatformFileKind::Directory;
    default: return PlatformFileKind::Other;
    }
}

FILE* PlatformFile_OpenRegular(const char* path, const char* mode, bool* notRegular)
{
    if (notRegular) *notRegular = false;
    if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    // Non-blocking, so that the open of a FIFO returns at once; the kind is
    // then read from what was opened, not from a separate look at the path
    // that something could change in between. A FIFO with no reader refuses
    // a write open (ENXIO): that is looked up by name.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        int error = errno;
        if (notRegular && error == ENXIO) *notRegular = PlatformFile_Kind(path) == PlatformFileKind::Other;
        errno = error;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (notRegular) *notRegular = true;
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}
