#include "data/files/font_files.h"

#include <cstring>
#include <string>

#include "data/files/file_sandbox.h"
#include "platform/system/font_folders.h"

namespace {

bool IsPlainFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return false;
    return std::strstr(name, "..") == nullptr;
}

// The path of the first folder holding the name as given, then with ".ttf".
bool FindFontFile(const char* name, std::string* path)
{
    if (!IsPlainFileName(name)) return false;
    const std::string asGiven(name);
    for (const std::string& candidate : {asGiven, asGiven + ".ttf"}) {
        for (const std::string& folder : Platform_FontDirectories()) {
            std::string full = folder + "/" + candidate;
            if (File_ExistsUtf8(full.c_str())) {
                *path = std::move(full);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool FontFile_Exists(const char* name)
{
    std::string path;
    return FindFontFile(name, &path);
}

char* FontFile_Load(const char* name, int32_t* outLength)
{
    std::string path;
    if (!FindFontFile(name, &path)) return nullptr;
    return File_LoadWhole(path.c_str(), outLength);
}
