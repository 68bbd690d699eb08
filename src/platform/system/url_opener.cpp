#include "platform/system/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

bool Platform_OpenAddress(const char* address)
{
    if (address == nullptr) return false;
    char program[] = "xdg-open";
    char* arguments[] = {program, const_cast<char*>(address), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp may report a program it could not run only through the
    // child's exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}
