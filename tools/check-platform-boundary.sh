#!/usr/bin/env bash
# Fails when engine code outside src/platform/ reaches the operating system
# directly: an include of a POSIX, Linux, SDL, EGL or OpenGL header, or a call
# of a system routine that has its own word in a platform layer. Standard C
# and C++ headers are fine (the C++ library is our portable floor).
#
#   tools/check-platform-boundary.sh [source folder]   (default: src)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-src}

# Headers of the system, its libraries and the display stack. signal.h and
# csignal are standard, but signal handling is the crash layer's business.
headers='unistd\.h|sys/[^>"]*|dirent\.h|fcntl\.h|dlfcn\.h|spawn\.h|signal\.h|csignal|pwd\.h|grp\.h'
headers+='|poll\.h|pthread\.h|sched\.h|semaphore\.h|mqueue\.h|aio\.h|termios\.h|fnmatch\.h|glob\.h|ftw\.h|fts\.h'
headers+='|libgen\.h|strings\.h|syslog\.h|utime\.h|utmp\.h|wordexp\.h|ifaddrs\.h|netdb\.h|ucontext\.h|execinfo\.h'
headers+='|link\.h|elf\.h|netinet/[^>"]*|arpa/[^>"]*|net/[^>"]*|linux/[^>"]*|asm/[^>"]*|bits/[^>"]*'
headers+='|SDL[^>"]*|EGL/[^>"]*|GL/[^>"]*|GLES[^>"]*|KHR/[^>"]*|X11/[^>"]*|wayland[^>"]*|curl/[^>"]*'
# Angle brackets only: "net/..." in quotes is our own folder. The display
# stack's headers are caught in quotes too.
header_rule="^[[:space:]]*#[[:space:]]*include[[:space:]]*(<($headers)>|\"(SDL|EGL/|GL/|GLES|KHR/)[^\"]*\")"

# System calls that a platform layer offers in its own words (the clock,
# processes, libraries, the file system), found outside comments.
calls='clock_gettime|clock_nanosleep|nanosleep|usleep|gettimeofday|getpid|getppid|setpriority|fork|vfork'
calls+='|execv|execvp|execve|execl|execlp|posix_spawn|posix_spawnp|waitpid|dlopen|dlsym|dlclose'
calls+='|realpath|getcwd|chdir|mkdir|mkdtemp|mkstemp|stat|lstat|fstat|pipe|opendir|readdir|closedir|rmdir|unlink|chmod'
calls+='|renameat2|fdatasync|fsync|fnmatch|setenv|unsetenv|sigaction'
call_rule="(^|[^[:alnum:]_.>:])($calls)[[:space:]]*\\("

status=0
while IFS= read -r -d '' file; do
  case "$file" in "$root"/platform/*) continue ;; esac
  if found=$(grep -nE "$header_rule" "$file"); then
    while IFS= read -r line; do echo "$file:$line: system header outside src/platform/"; done <<<"$found"
    status=1
  fi
  # Comment lines are left out; so is text after "//" on a code line.
  if found=$(sed -e 's#//.*$##' "$file" | grep -nE "$call_rule"); then
    while IFS= read -r line; do echo "$file:$line: system call outside src/platform/"; done <<<"$found"
    status=1
  fi
done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.inl' \) -print0)

if [ "$status" -ne 0 ]; then
  echo "platform boundary: the lines above belong behind a layer in src/platform/" >&2
fi
exit "$status"
