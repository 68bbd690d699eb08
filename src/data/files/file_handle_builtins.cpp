#include "data/files/file_handle_builtins.h"

#include <cstdio>
#include <string>

#include "data/files/file_handles.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

constexpr const char* kTooManyFiles = "Cannot open another file (maximum exceeded).";

// A free text slot, or -1 after raising.
int32_t FreeTextSlot()
{
    int32_t slot = TextFile_FindFreeSlot();
    if (slot < 0) Error_Raise("%s", kTooManyFiles);
    return slot;
}

// The record of a text handle open in that mode, or null after raising.
LoadSaveFile* TextHandle(RValue* args, int32_t mode)
{
    int32_t handle = KVGI32(args, 0);
    if (TextFile_Mode(handle) != mode) {
        Error_Raise("%s", mode == TEXT_FILE_READ ? "File is not opened for reading." : "File not opened for writing.");
        return nullptr;
    }
    return TextFile_Record(handle);
}

// The record of an open binary handle, or null after raising the text.
LoadSaveFile* BinHandle(RValue* args, const char* error, int32_t* handle)
{
    *handle = KVGI32(args, 0);
    if (!BinFile_IsOpen(*handle)) {
        Error_Raise("%s", error);
        return nullptr;
    }
    return BinFile_Record(*handle);
}

// Opens the named file (argument 0) in a free text slot; -1 when none is free.
void OpenTextFile(RValue* result, RValue* args, int32_t (*open)(int32_t slot, const char* name))
{
    RValue_SetReal(result, -1.0);
    const char* name = KVGS(args, 0);
    int32_t slot = FreeTextSlot();
    if (slot >= 0) RValue_SetReal(result, open(slot, name));
}

}  // namespace

// --- Text files ---

BUILTIN(F_FileTextOpenRead)
{
    OpenTextFile(result, args, TextFile_OpenRead);
}

BUILTIN(F_FileTextOpenWrite)
{
    OpenTextFile(result, args, TextFile_OpenWrite);
}

BUILTIN(F_FileTextOpenAppend)
{
    OpenTextFile(result, args, TextFile_OpenAppend);
}

BUILTIN(F_FileTextOpenFromString)
{
    RValue_SetReal(result, -1.0);
    int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        g_pMainConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    RValue_SetReal(result, TextFile_OpenFromString(slot, RValue_TextOrEmpty(&args[0])));
}

BUILTIN(F_FileTextClose)
{
    RValue_SetReal(result, 0.0);
    int32_t handle = KVGI32(args, 0);
    if (TextFile_Mode(handle) < 0) {
        Error_Raise("Trying to close text file that has not been opened.");
        return;
    }
    RValue_SetReal(result, TextFile_Close(handle) ? 1.0 : 0.0);
}

BUILTIN(F_FileTextReadString)
{
    LoadSaveFile* file = TextHandle(args, TEXT_FILE_READ);
    if (file == nullptr) return;
    std::string line = TextFile_ReadString(file);
    RValue_SetStringN(result, line.data(), static_cast<uint32_t>(line.size()));
}

BUILTIN(F_FileTextReadReal)
{
    RValue_SetReal(result, 0.0);
    LoadSaveFile* file = TextHandle(args, TEXT_FILE_READ);
    if (file == nullptr) return;
    double value = 0.0;
    LoadSaveFile_ReadReal(file, &value);
    RValue_SetReal(result, value);
}

BUILTIN(F_FileTextReadln)
{
    LoadSaveFile* file = TextHandle(args, TEXT_FILE_READ);
    if (file == nullptr) return;
    std::string line = TextFile_ReadLine(file);
    RValue_SetStringN(result, line.data(), static_cast<uint32_t>(line.size()));
}

BUILTIN(F_FileTextEof)
{
    RValue_SetReal(result, 0.0);
    if (LoadSaveFile* file = TextHandle(args, TEXT_FILE_READ))
        RValue_SetReal(result, LoadSaveFile_AtEnd(file) ? 1.0 : 0.0);
}

BUILTIN(F_FileTextEoln)
{
    RValue_SetReal(result, 0.0);
    if (LoadSaveFile* file = TextHandle(args, TEXT_FILE_READ))
        RValue_SetReal(result, LoadSaveFile_AtLineEnd(file) ? 1.0 : 0.0);
}

BUILTIN(F_FileTextWriteString)
{
    LoadSaveFile* file = TextHandle(args, TEXT_FILE_WRITE);
    if (file == nullptr) return;
    LoadSaveFile_WriteText(file, KVGS(args, 1));
}

BUILTIN(F_FileTextWriteReal)
{
    LoadSaveFile* file = TextHandle(args, TEXT_FILE_WRITE);
    if (file == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", KVGR(args, 1));
    LoadSaveFile_WriteText(file, text);
}

BUILTIN(F_FileTextWriteln)
{
    if (LoadSaveFile* file = TextHandle(args, TEXT_FILE_WRITE)) LoadSaveFile_WriteText(file, "\r\n");
}

// --- Binary files ---

BUILTIN(F_FileBinOpen)
{
    RValue_SetReal(result, -1.0);
    const char* name = KVGS(args, 0);
    int32_t mode = KVGI32(args, 1);
    int32_t slot = BinFile_FindFreeSlot();
    if (slot < 0) {
        Error_Raise("%s", kTooManyFiles);
        return;
    }
    RValue_SetReal(result, BinFile_Open(slot, name, mode));
}

BUILTIN(F_FileBinRewrite)
{
    int32_t handle = 0;
    if (BinHandle(args, "Trying to rewrite unopened file.", &handle) != nullptr) BinFile_Rewrite(handle);
}

BUILTIN(F_FileBinClose)
{
    RValue_SetReal(result, 0.0);
    int32_t handle = 0;
    if (BinHandle(args, "Trying to close unopened file.", &handle) != nullptr)
        RValue_SetReal(result, BinFile_Close(handle) ? 1.0 : 0.0);
}

BUILTIN(F_FileBinPosition)
{
    RValue_SetReal(result, 0.0);
    int32_t handle = 0;
    if (LoadSaveFile* file = BinHandle(args, "File is not opened.", &handle))
        RValue_SetReal(result, LoadSaveFile_Tell(file));
}

BUILTIN(F_FileBinSize)
{
    RValue_SetReal(result, 0.0);
    int32_t handle = 0;
    LoadSaveFile* file = BinHandle(args, "File is not opened.", &handle);
    if (file == nullptr) return;
    int32_t position = LoadSaveFile_Tell(file);
    int32_t size = LoadSaveFile_Seek(file, 0, 2);
    LoadSaveFile_Seek(file, position, 0);
    RValue_SetReal(result, size);
}

BUILTIN(F_FileBinSeek)
{
    int32_t handle = 0;
    LoadSaveFile* file = BinHandle(args, "File is not opened.", &handle);
    if (file == nullptr) return;
    int32_t position = KVGI32(args, 1);
    LoadSaveFile_Seek(file, position < 0 ? 0 : position, 0);
}

BUILTIN(F_FileBinReadByte)
{
    RValue_SetReal(result, 0.0);
    int32_t handle = 0;
    LoadSaveFile* file = BinHandle(args, "File is not opened.", &handle);
    if (file == nullptr) return;
    int32_t mode = BinFile_Mode(handle);
    if ((mode != BIN_FILE_READ && mode != BIN_FILE_READ_WRITE) || LoadSaveFile_AtEnd(file)) {
        Error_Raise("Error reading byte.");
        return;
    }
    RValue_SetReal(result, LoadSaveFile_ReadByte(file));
}

BUILTIN(F_FileBinWriteByte)
{
    int32_t handle = 0;
    LoadSaveFile* file = BinHandle(args, "File is not opened.", &handle);
    if (file == nullptr) return;
    int32_t value = KVGI32(args, 1);
    int32_t mode = BinFile_Mode(handle);
    if (mode != BIN_FILE_WRITE && mode != BIN_FILE_READ_WRITE) return;
    auto byte = static_cast<uint8_t>(value & 0xFF);
    LoadSaveFile_Write(file, &byte, 1, 1);
}

void FileHandles_RegisterBuiltins()
{
    FileHandles_Reset();
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, true);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, true);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, true);
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, true);
    Function_Add("file_text_close", F_FileTextClose, 1, true);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, true);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, true);
    Function_Add("file_text_readln", F_FileTextReadln, 1, true);
    Function_Add("file_text_eof", F_FileTextEof, 1, true);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, true);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, true);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, true);
    Function_Add("file_text_writeln", F_FileTextWriteln, 1, true);
    Function_Add("file_bin_open", F_FileBinOpen, 2, true);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, true);
    Function_Add("file_bin_close", F_FileBinClose, 1, true);
    Function_Add("file_bin_position", F_FileBinPosition, 1, true);
    Function_Add("file_bin_size", F_FileBinSize, 1, true);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, true);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, true);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, true);
}
