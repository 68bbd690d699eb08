#include "data/files/file_paths.h"

#include <vector>

#include "platform/files/platform_files.h"

std::string Path_UnifySeparators(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool Path_IsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

std::string Path_Clean(std::string_view absolutePath)
{
    std::vector<std::string_view> segments;
    size_t i = 0;
    while (i < absolutePath.size()) {
        size_t end = absolutePath.find('/', i);
        if (end == std::string_view::npos) end = absolutePath.size();
        std::string_view segment = absolutePath.substr(i, end - i);
        if (segment.empty() || segment == ".") {
            // nothing
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else {
            segments.push_back(segment);
        }
        i = end + 1;
    }
    if (segments.empty()) return std::string(1, '/');
    size_t length = 0;
    for (std::string_view segment : segments) length += segment.size() + 1;
    std::string out(length, '/');
    size_t at = 0;
    for (std::string_view segment : segments) {
        segment.copy(out.data() + at + 1, segment.size());
        at += segment.size() + 1;
    }
    return out;
}

bool Path_IsInside(std::string_view path, std::string_view root)
{
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (root == "/") return Path_IsAbsolute(path);
    if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

std::string_view Path_Below(std::string_view path, std::string_view root)
{
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (root == "/") root = std::string_view();
    std::string_view rest = path.size() > root.size() ? path.substr(root.size()) : std::string_view();
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest;
}

std::string Path_Join(std::string_view root, std::string_view rest)
{
    while (!root.empty() && root.back() == '/') root.remove_suffix(1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    std::string out(root);
    out += '/';
    out += rest;
    return out;
}

std::string Path_CurrentDirectory() { return PlatformFiles_CurrentFolder(); }

std::string Path_Resolve(std::string_view cleanAbsolutePath)
{
    // Walk back from the full path to the longest prefix that exists.
    std::string existing(cleanAbsolutePath);
    std::string missing;
    PlatformEntryInfo info;
    for (int error; (error = PlatformFiles_Query(existing.c_str(), false, &info)) != 0;) {
        if (!PlatformFiles_IsNotFound(error) && !PlatformFiles_IsNotAFolder(error)) return std::string();
        size_t cut = existing.find_last_of('/');
        if (cut == std::string::npos) return std::string();
        missing = existing.substr(cut + 1) + (missing.empty() ? "" : "/") + missing;
        existing.erase(cut == 0 ? 1 : cut);
        if (existing == "/") break;
    }
    std::string out = PlatformFiles_RealPath(existing.c_str());
    if (out.empty()) return std::string();
    if (!missing.empty()) out = Path_Join(out, missing);
    return out;
}

std::string Path_SafeFolderName(std::string_view name, std::string_view fallback)
{
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == '\\') c = '_';
    if (out.find_first_not_of('.') == std::string::npos) return std::string(fallback);
    return out;
}
