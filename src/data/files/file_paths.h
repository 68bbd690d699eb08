// Path text helpers of the file sandbox. Scripts write "\" and "/" alike;
// the engine works on "/"-separated absolute paths, cleaned lexically (no
// "." or ".." segments, no doubled separators) before any prefix test.
#pragma once

#include <string>
#include <string_view>

// Every "\" becomes "/".
std::string Path_UnifySeparators(std::string_view path);
bool Path_IsAbsolute(std::string_view path);
// An absolute path with "." and ".." segments resolved and separators single;
// ".." at the root stays at the root. A trailing separator is dropped (the
// root stays "/"). The text must already use "/" only.
std::string Path_Clean(std::string_view absolutePath);
// Whether path is root itself or lies below it, at a segment boundary:
// "/a/b" is inside "/a" and "/a/", "/ab" is not. Both texts are cleaned
// absolute paths (root may end in "/").
bool Path_IsInside(std::string_view path, std::string_view root);
// The part of path below root, without a leading separator ("" for root
// itself). Only meaningful when Path_IsInside(path, root).
std::string_view Path_Below(std::string_view path, std::string_view root);
// root + "/" + rest, with exactly one separator between them.
std::string Path_Join(std::string_view root, std::string_view rest);
// The process's current directory, asked afresh; "" when it cannot be had.
std::string Path_CurrentDirectory();
// The path with every symbolic link of its existing leading part followed:
// the longest prefix that exists is resolved by the system and the segments
// that do not exist yet are appended as they stand. "" when a segment that
// exists cannot be resolved (a loop, no permission).
std::string Path_Resolve(std::string_view cleanAbsolutePath);

// A text from outside (a game's name) made fit to be one folder name below a
// root: every "/" and "\" becomes "_", so the name can neither nest nor climb;
// an empty name, or one of dots only ("." and ".." name the root itself and
// its parent), gives the fallback. Any other name is kept as it is.
std::string Path_SafeFolderName(std::string_view name, std::string_view fallback);
