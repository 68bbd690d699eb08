#include "platform/system/shared_library.h"

#include <dlfcn.h>

// The handle is the loader's own; the struct only names it.
PlatformLibrary* PlatformLibrary_Open(const char* path)
{
    if (path == nullptr || *path == '\0') return nullptr;
    return static_cast<PlatformLibrary*>(dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

void* PlatformLibrary_Find(PlatformLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void PlatformLibrary_Close(PlatformLibrary* library)
{
    if (library != nullptr) dlclose(library);
}
