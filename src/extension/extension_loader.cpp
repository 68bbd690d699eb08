#include "extension/extension_loader.h"

#include <string>

#include "data/files/file_sandbox.h"
#include "platform/system/shared_library.h"
#include "runtime/console.h"

namespace {

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Loads the library and calls the export; the library stays loaded, as the
// code it runs may keep state.
bool LoadAndCall(const std::string& name, const char* function, const char* argument)
{
    std::string path;
    // Only a file of the bundle (or one a grant opens) is loaded: never one
    // found on the system's library path.
    if (!File_MapToBundle(name.c_str(), &path) || !File_ExistsUtf8(path.c_str())) return false;
    PlatformLibrary* library = PlatformLibrary_Open(path.c_str());
    if (library == nullptr) return false;
    void* symbol = PlatformLibrary_Find(library, function);
    if (symbol == nullptr) {
        PlatformLibrary_Close(library);
        return false;
    }
    reinterpret_cast<void (*)(const char*)>(symbol)(argument != nullptr ? argument : "");
    return true;
}

}  // namespace

bool Extension_LoadAndCall(const char* files, const char* function, const char* argument)
{
    if (files == nullptr || function == nullptr) return false;
    std::string list = files;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(",;", start);
        if (end == std::string::npos) end = list.size();
        std::string name = Trim(list.substr(start, end - start));
        if (!name.empty() && LoadAndCall(name, function, argument)) return true;
        start = end + 1;
    }
    g_pMainConsole->Output("Failed to initialized extension, tried files: %s.\n", files);
    return false;
}
