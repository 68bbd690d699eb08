#include "platform/system/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <mutex>
#include <set>

namespace {

std::vector<std::string> ReadDirectories()
{
    std::vector<std::string> folders;
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr) return folders;
    std::set<std::string> seen;
    FcStrList* list = FcConfigGetFontDirs(config);
    if (list != nullptr) {
        for (FcChar8* dir = FcStrListNext(list); dir != nullptr; dir = FcStrListNext(list)) {
            const std::string path(reinterpret_cast<const char*>(dir));
            if (seen.insert(path).second) folders.push_back(path);
        }
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    // Font files lie in the subfolders too ("truetype/dejavu").
    std::vector<std::string> all;
    for (const std::string& folder : folders) {
        all.push_back(folder);
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it->is_directory(error)) {
                const std::string sub = it->path().string();
                if (seen.insert(sub).second) all.push_back(sub);
            }
        }
    }
    return all;
}

}  // namespace

const std::vector<std::string>& Platform_FontDirectories()
{
    static std::once_flag once;
    static std::vector<std::string> folders;
    std::call_once(once, [] { folders = ReadDirectories(); });
    return folders;
}
