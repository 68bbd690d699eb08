// Files behind small integer handles, for the file_text_* and file_bin_*
// built-ins. A handle never holds an operating-system file: opening loads the
// whole file into a growable byte buffer, reads and writes work on that
// buffer, and closing a handle opened for writing saves the buffer in one
// piece (through a temporary file, so a crash never leaves half a file). The
// file sandbox decides where a name lives; whatever is written ends in the
// save area.
//
// Two tables of 32 slots, text and binary, independent of each other; slots
// 1..31 are handles (0 is never used). Main (script) thread only.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

// --- Records ---

struct LoadSaveFile {
    // buffer_grow, alignment 1: its used size is the file's length, its
    // position the read/write position. The block may be larger than the
    // used size, so that writes grow it geometrically.
    IBuffer* buffer = nullptr;
    bool text = false;        // opened with "t"
    bool write = false;       // saved on close
    std::string writePath;    // where it is saved
};

// Opens a record by the letters of the mode: "r" and "a" load the whole file
// (bundle first, then save area), "t" skips a UTF-8 byte-order mark, "w", "a"
// and "+" make a record that is saved to the path on close ("w" alone starts
// empty, "a" writes after the contents, "r+" or "rw" keeps the contents and
// writes from the start). Null when only reading was asked and nothing
// loaded.
LoadSaveFile* LoadSaveFile_Open(const char* path, const char* mode);
// A record for reading over a copy of the text, never saved.
LoadSaveFile* LoadSaveFile_OpenOnText(const char* text);
// Saves a record opened for writing and frees it; whether it was saved.
bool LoadSaveFile_Close(LoadSaveFile* file);

// The byte at the position (0xFF at or past the end); the position moves on
// by one either way.
int32_t LoadSaveFile_ReadByte(LoadSaveFile* file);
// size x count bytes at the position; the number of bytes moved.
int32_t LoadSaveFile_Read(LoadSaveFile* file, void* destination, int32_t size, int32_t count);
int32_t LoadSaveFile_Write(LoadSaveFile* file, const void* source, int32_t size, int32_t count);
// Writes the text with every LF that does not follow a CR of the same text
// made CR LF; the bytes written.
int32_t LoadSaveFile_WriteText(LoadSaveFile* file, const char* text);
// Skips white space and reads a number as strtod does; the characters
// consumed (0 and *out 0 when there is no number, the position then after
// the white space).
int32_t LoadSaveFile_ReadReal(LoadSaveFile* file, double* out);
// whence 0 from the start, 1 from the position, 2 back from the end; any
// other whence leaves the position. The new position.
int32_t LoadSaveFile_Seek(LoadSaveFile* file, int32_t offset, int32_t whence);
int32_t LoadSaveFile_Tell(const LoadSaveFile* file);
int32_t LoadSaveFile_Size(const LoadSaveFile* file);
bool LoadSaveFile_AtEnd(const LoadSaveFile* file);
// At the end, or on a CR or LF.
bool LoadSaveFile_AtLineEnd(const LoadSaveFile* file);

// --- Handle tables ---

constexpr int32_t FILE_HANDLE_SLOTS = 32;

enum TextFileMode : int32_t {
    TEXT_FILE_FREE = 0,
    TEXT_FILE_READ = 1,
    TEXT_FILE_WRITE = 2,  // writing or appending
};

enum BinFileMode : int32_t {
    BIN_FILE_READ = 0,
    BIN_FILE_WRITE = 1,
    BIN_FILE_READ_WRITE = 2,
};

// The lowest free slot from 1, or -1 when 1..31 are all in use.
int32_t TextFile_FindFreeSlot();
// Each opens into a free slot and answers the slot, or -1 after the console
// line "ERROR!!! :: Failed to open file: %s\n".
int32_t TextFile_OpenRead(int32_t slot, const char* name);
int32_t TextFile_OpenWrite(int32_t slot, const char* name);
int32_t TextFile_OpenAppend(int32_t slot, const char* name);
int32_t TextFile_OpenFromString(int32_t slot, const char* text);
// The mode of a handle; -1 outside 1..31.
int32_t TextFile_Mode(int32_t handle);
// The record of an open handle, or null.
LoadSaveFile* TextFile_Record(int32_t handle);
// Closes an open handle; whether a written file was saved.
bool TextFile_Close(int32_t handle);

// The rest of the line without its line end; the position is left on the
// line end. A 0xFF byte is dropped.
std::string TextFile_ReadString(LoadSaveFile* file);
// The rest of the line with its line end (up to and including the next LF).
std::string TextFile_ReadLine(LoadSaveFile* file);

// The lowest slot from 1 that is not open, or -1 when 1..31 are all open.
int32_t BinFile_FindFreeSlot();
// Opens the name into a free slot by the mode (0 read, 1 write from empty,
// any other value read and write); the slot, or -1 after the console line
// "Error opening binary file %s\n".
int32_t BinFile_Open(int32_t slot, const char* name, int32_t mode);
bool BinFile_IsOpen(int32_t handle);
// The mode as given to BinFile_Open.
int32_t BinFile_Mode(int32_t handle);
LoadSaveFile* BinFile_Record(int32_t handle);
// Closes an open handle; whether a written file was saved.
bool BinFile_Close(int32_t handle);
// Closes (saving when written) and reopens the handle's path empty for
// writing, mode 1.
void BinFile_Rewrite(int32_t handle);

// Drops every record of both tables without saving (a new start).
void FileHandles_Reset();
// The engine's shutdown: open binary files are closed and saved; open text
// files are dropped unsaved.
void FileHandles_Shutdown();
