// Questions and changes about files and folders by script name, and the
// pieces of file names. Every name passes through the file sandbox:
// questions look in the save area and the bundle, changes happen only in the
// save area. Separators are "\" and "/" alike.
#pragma once

#include <cstdint>
#include <string>

// File attribute bits as scripts see them. Linux keeps no archive or system
// bit: a file is read-only when its owner may not write it, hidden when its
// name starts with ".".
enum FileAttribute : int32_t {
    FILE_ATTRIBUTE_READONLY = 1,
    FILE_ATTRIBUTE_HIDDEN = 2,
    FILE_ATTRIBUTE_SYSTEM = 4,
    FILE_ATTRIBUTE_DIRECTORY = 16,
    FILE_ATTRIBUTE_ARCHIVE = 32,
};
constexpr int32_t FILE_ATTRIBUTE_MASK = 0x37;

// A file (not a folder) of that name exists in the bundle or the save area.
bool File_Exists(const char* name);
// Deletes the save-area file; a file only in the bundle is never deleted.
bool File_Delete(const char* name);
// Renames a save-area file; an existing target makes it fail.
bool File_Rename(const char* oldName, const char* newName);
// Copies a file of the save area (or else the bundle) to the save area; 0, or
// -1 after "Unable to open source file %s\n" or "Unable to open destination
// file %s\n" on the main console.
int32_t File_Copy(const char* from, const char* to);

bool Directory_Exists(const char* name);
// Creates the save-area folder with its parents; whether it exists afterwards.
bool Directory_Create(const char* name);
// Removes the save-area folder and everything in it.
void Directory_Destroy(const char* name);

// The attributes (masked) of the save-area path, else of the bundle path;
// 0 when neither exists.
int32_t File_GetAttributes(const char* name);

// Lists the names (no folders) matching the mask, which may hold * and ? and
// is matched with case ignored, in the save area and then the bundle; a name
// in both is listed once. Folders are listed only when the attributes hold
// 16; other entries when the attributes are 0 or 16, or when the entry has
// one of them. False (and "") when nothing matched.
bool File_FindFirst(const char* mask, int32_t attributes, std::string* name);
// The next name; false (and "") past the end or without a search.
bool File_FindNext(std::string* name);
void File_FindClose();

// The pieces of a file name.
std::string Filename_Name(const char* name);
// The folder with its trailing separator; a name without a folder part is
// looked up (save area, then bundle) and the folder of the file found is
// answered ("" when there is none).
std::string Filename_Path(const char* name);
// The same without the trailing separator.
std::string Filename_Dir(const char* name);
// A drive such as "C:", else "".
std::string Filename_Drive(const char* name);
// From the last "." anywhere in the text to the end; "" without a ".".
std::string Filename_Ext(const char* name);
// The name up to its last "." followed by ext as given; a name without a "."
// gets "." + ext (ext without its own dot) or ext.
std::string Filename_ChangeExt(const char* name, const char* ext);
