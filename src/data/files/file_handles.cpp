#include "data/files/file_handles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/buffers/buffer.h"
#include "data/files/file_sandbox.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {

constexpr const char* kFileFromString = "FileFromString";

struct TextSlot {
    int32_t mode = TEXT_FILE_FREE;
    std::string path;
    LoadSaveFile* record = nullptr;
};

struct BinSlot {
    bool open = false;
    std::string path;
    int32_t mode = 0;
    LoadSaveFile* record = nullptr;
};

TextSlot s_text[FILE_HANDLE_SLOTS];
BinSlot s_bin[FILE_HANDLE_SLOTS];

bool IsHandle(int32_t handle) { return handle >= 1 && handle < FILE_HANDLE_SLOTS; }

LoadSaveFile* NewRecord(IBuffer* buffer)
{
    auto* file = new LoadSaveFile();
    file->buffer = buffer;
    return file;
}

IBuffer* NewEmptyBuffer() { return new Buffer_Standard(0, buffer_grow, 1); }

// Makes room for the bytes up to `end`, doubling the block so that many small
// writes stay cheap; the used size is not touched.
bool MakeRoom(LoadSaveFile* file, int64_t end)
{
    IBuffer* buffer = file->buffer;
    if (end <= static_cast<int64_t>(buffer->Size())) return true;
    if (end > static_cast<int64_t>(BUFFER_MAX_SIZE)) return false;
    int64_t grown = std::max<int64_t>({end, 2 * static_cast<int64_t>(buffer->Size()), 256});
    grown = std::min<int64_t>(grown, BUFFER_MAX_SIZE);
    uint32_t position = buffer->Position();
    buffer->Resize(static_cast<int32_t>(grown));
    buffer->SetPosition(position);
    return static_cast<int64_t>(buffer->Size()) >= end;
}

int32_t WriteBytes(LoadSaveFile* file, const void* bytes, int64_t length)
{
    if (file == nullptr || bytes == nullptr || length <= 0) return 0;
    IBuffer* buffer = file->buffer;
    int64_t end = static_cast<int64_t>(buffer->Position()) + length;
    if (!MakeRoom(file, end)) return 0;
    std::memcpy(buffer->Data() + buffer->Position(), bytes, static_cast<size_t>(length));
    buffer->SetPosition(static_cast<uint32_t>(end));
    buffer->RaiseUsedSize(end);
    return static_cast<int32_t>(length);
}

bool HasBom(const uint8_t* bytes, int32_t length)
{
    return length > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

void ReleaseTextSlot(TextSlot* slot, bool save, bool* saved)
{
    bool result = false;
    if (slot->record != nullptr) {
        if (save) result = LoadSaveFile_Close(slot->record);
        else {
            slot->record->write = false;
            LoadSaveFile_Close(slot->record);
        }
    }
    slot->record = nullptr;
    slot->path.clear();
    slot->mode = TEXT_FILE_FREE;
    if (saved) *saved = result;
}

bool ReleaseBinSlot(BinSlot* slot, bool save)
{
    bool saved = false;
    if (slot->record != nullptr) {
        if (!save) slot->record->write = false;
        saved = LoadSaveFile_Close(slot->record);
    }
    slot->record = nullptr;
    slot->path.clear();
    slot->open = false;
    return saved;
}

// The save-area path when the name exists there, else the bundle path when it
// exists there; `fallBackToSaveArea` gives the save-area path for a name that
// exists nowhere, otherwise "" and false.
bool ResolveExisting(const char* name, bool fallBackToSaveArea, std::string* path)
{
    if (File_FindExisting(name, path)) return true;
    if (fallBackToSaveArea) return File_MapToSaveArea(name, path);
    path->clear();
    return false;
}

}  // namespace

// --- Records ---

LoadSaveFile* LoadSaveFile_Open(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;

    LoadSaveFile* file = nullptr;
    if (read || append) {
        int32_t length = 0;
        char* block = File_LoadFromBundle(path, &length);
        if (block == nullptr) block = File_LoadFromSaveArea(path, &length);
        if (block != nullptr) {
            // The loaded block becomes the buffer's own: one allocation per file.
            file = NewRecord(new Buffer_Standard(length, buffer_grow, 1, block, true));
            file->buffer->RaiseUsedSize(length);
            if (text && HasBom(reinterpret_cast<const uint8_t*>(block), length)) file->buffer->SetPosition(3);
        }
    }
    if (write || append || update) {
        if (file != nullptr && append) file->buffer->SetPosition(static_cast<uint32_t>(file->buffer->UsedSize()));
        if (file == nullptr) file = NewRecord(NewEmptyBuffer());
        file->writePath = path;
        file->write = true;
    }
    if (file != nullptr) file->text = text;
    return file;
}

LoadSaveFile* LoadSaveFile_OpenOnText(const char* text)
{
    LoadSaveFile* file = NewRecord(NewEmptyBuffer());
    size_t length = text != nullptr ? std::strlen(text) : 0;
    WriteBytes(file, text, static_cast<int64_t>(std::min<size_t>(length, BUFFER_MAX_SIZE)));
    file->buffer->SetPosition(0);
    file->text = true;
    return file;
}

bool LoadSaveFile_Close(LoadSaveFile* file)
{
    if (file == nullptr) return false;
    bool saved = false;
    if (file->write && !file->writePath.empty())
        saved = file->buffer->Save(file->writePath.c_str(), 0, file->buffer->UsedSize());
    delete file->buffer;
    delete file;
    return saved;
}

int32_t LoadSaveFile_ReadByte(LoadSaveFile* file)
{
    IBuffer* buffer = file->buffer;
    uint32_t position = buffer->Position();
    int32_t value = position < static_cast<uint32_t>(buffer->UsedSize()) ? buffer->Data()[position] : 0xFF;
    if (position < UINT32_MAX) buffer->SetPosition(position + 1);
    return value;
}

int32_t LoadSaveFile_Read(LoadSaveFile* file, void* destination, int32_t size, int32_t count)
{
    if (file == nullptr || destination == nullptr || size <= 0 || count <= 0) return 0;
    IBuffer* buffer = file->buffer;
    int64_t position = buffer->Position();
    int64_t left = std::max<int64_t>(0, buffer->UsedSize() - position);
    int64_t n = std::min<int64_t>(int64_t{size} * count, left);
    if (n <= 0) return 0;
    std::memcpy(destination, buffer->Data() + position, static_cast<size_t>(n));
    buffer->SetPosition(static_cast<uint32_t>(position + n));
    return static_cast<int32_t>(n);
}

int32_t LoadSaveFile_Write(LoadSaveFile* file, const void* source, int32_t size, int32_t count)
{
    if (size <= 0 || count <= 0) return 0;
    return WriteBytes(file, source, int64_t{size} * count);
}

int32_t LoadSaveFile_WriteText(LoadSaveFile* file, const char* text)
{
    if (file == nullptr || text == nullptr) return 0;
    int32_t written = 0;
    const char* run = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\n' || (p > text && p[-1] == '\r')) continue;
        written += WriteBytes(file, run, p - run);
        written += WriteBytes(file, "\r\n", 2);
        run = p + 1;
    }
    written += WriteBytes(file, run, static_cast<int64_t>(std::strlen(run)));
    return written;
}

int32_t LoadSaveFile_ReadReal(LoadSaveFile* file, double* out)
{
    *out = 0.0;
    IBuffer* buffer = file->buffer;
    const int64_t used = buffer->UsedSize();
    int64_t position = buffer->Position();
    const uint8_t* data = buffer->Data();
    int64_t start = position;
    while (position < used && std::strchr(" \t\n\v\f\r", data[position]) != nullptr && data[position] != 0) ++position;
    buffer->SetPosition(static_cast<uint32_t>(position));
    if (position >= used) return static_cast<int32_t>(position - start);

    // strtod needs a terminated text: the run up to the next white space or
    // NUL holds every character a number can have.
    int64_t end = position;
    while (end < used && data[end] != 0 && std::strchr(" \t\n\v\f\r", data[end]) == nullptr) ++end;
    std::string number(reinterpret_cast<const char*>(data + position), static_cast<size_t>(end - position));
    char* stop = nullptr;
    double value = std::strtod(number.c_str(), &stop);
    int64_t consumed = stop - number.c_str();
    if (consumed == 0) return static_cast<int32_t>(position - start);
    *out = value;
    buffer->SetPosition(static_cast<uint32_t>(position + consumed));
    return static_cast<int32_t>(position + consumed - start);
}

int32_t LoadSaveFile_Seek(LoadSaveFile* file, int32_t offset, int32_t whence)
{
    IBuffer* buffer = file->buffer;
    int64_t position = buffer->Position();
    switch (whence) {
    case 0: position = offset; break;
    case 1: position += offset; break;
    case 2: position = int64_t{buffer->UsedSize()} - offset; break;
    default: break;
    }
    position = std::clamp<int64_t>(position, 0, INT32_MAX);
    buffer->SetPosition(static_cast<uint32_t>(position));
    return static_cast<int32_t>(position);
}

int32_t LoadSaveFile_Tell(const LoadSaveFile* file) { return static_cast<int32_t>(file->buffer->Position()); }

int32_t LoadSaveFile_Size(const LoadSaveFile* file) { return file->buffer->UsedSize(); }

bool LoadSaveFile_AtEnd(const LoadSaveFile* file)
{
    return file->buffer->Position() >= static_cast<uint32_t>(file->buffer->UsedSize());
}

bool LoadSaveFile_AtLineEnd(const LoadSaveFile* file)
{
    if (LoadSaveFile_AtEnd(file)) return true;
    uint8_t c = file->buffer->Data()[file->buffer->Position()];
    return c == '\r' || c == '\n';
}

// --- Text handles ---

int32_t TextFile_FindFreeSlot()
{
    for (int32_t slot = 1; slot < FILE_HANDLE_SLOTS; ++slot)
        if (s_text[slot].mode == TEXT_FILE_FREE) return slot;
    return -1;
}

int32_t TextFile_OpenRead(int32_t slot, const char* name)
{
    if (!IsHandle(slot)) return -1;
    std::string path;
    if (!ResolveExisting(name, false, &path)) {
        g_pMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return -1;
    }
    TextSlot& entry = s_text[slot];
    ReleaseTextSlot(&entry, false, nullptr);
    entry.record = LoadSaveFile_Open(path.c_str(), "rt");
    if (entry.record == nullptr) {
        g_pMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return -1;
    }
    entry.path = path;
    entry.mode = TEXT_FILE_READ;
    return slot;
}

int32_t TextFile_OpenWrite(int32_t slot, const char* name)
{
    if (!IsHandle(slot)) return -1;
    std::string path;
    // A refused name still gives a handle; its close then fails to save.
    File_MapToSaveArea(name, &path);
    Path_CreateDirectoryForFile(path.c_str());
    TextSlot& entry = s_text[slot];
    ReleaseTextSlot(&entry, false, nullptr);
    entry.record = LoadSaveFile_Open(path.c_str(), "w");
    entry.path = path;
    entry.mode = TEXT_FILE_WRITE;
    return slot;
}

int32_t TextFile_OpenAppend(int32_t slot, const char* name)
{
    if (!IsHandle(slot)) return -1;
    std::string path;
    File_MapToSaveArea(name, &path);
    if (!File_ExistsInSaveArea(name) && File_ExistsInBundle(name)) {
        // Appending to a file of the bundle starts from its contents; the
        // bundle itself is never written.
        LoadSaveFile* source = LoadSaveFile_Open(name, "rb");
        LoadSaveFile* copy = LoadSaveFile_Open(path.c_str(), "wb");
        if (source != nullptr && copy != nullptr) {
            Path_CreateDirectoryForFile(path.c_str());
            LoadSaveFile_Write(copy, source->buffer->Data(), 1, source->buffer->UsedSize());
        }
        LoadSaveFile_Close(source);
        LoadSaveFile_Close(copy);
    }
    Path_CreateDirectoryForFile(path.c_str());
    TextSlot& entry = s_text[slot];
    ReleaseTextSlot(&entry, false, nullptr);
    entry.record = LoadSaveFile_Open(path.c_str(), "a+");
    entry.path = path;
    entry.mode = TEXT_FILE_WRITE;
    return slot;
}

int32_t TextFile_OpenFromString(int32_t slot, const char* text)
{
    if (!IsHandle(slot)) return -1;
    TextSlot& entry = s_text[slot];
    ReleaseTextSlot(&entry, false, nullptr);
    entry.record = LoadSaveFile_OpenOnText(text);
    entry.path = kFileFromString;
    entry.mode = TEXT_FILE_READ;
    return slot;
}

int32_t TextFile_Mode(int32_t handle) { return IsHandle(handle) ? s_text[handle].mode : -1; }

LoadSaveFile* TextFile_Record(int32_t handle)
{
    return IsHandle(handle) && s_text[handle].mode != TEXT_FILE_FREE ? s_text[handle].record : nullptr;
}

bool TextFile_Close(int32_t handle)
{
    if (!IsHandle(handle)) return false;
    bool saved = false;
    ReleaseTextSlot(&s_text[handle], true, &saved);
    return saved;
}

std::string TextFile_ReadString(LoadSaveFile* file)
{
    std::string line;
    while (!LoadSaveFile_AtEnd(file)) {
        int32_t c = LoadSaveFile_ReadByte(file);
        if (c == '\r' || c == '\n') {
            LoadSaveFile_Seek(file, -1, 1);
            break;
        }
        if (c != 0xFF) line += static_cast<char>(c);
    }
    return line;
}

std::string TextFile_ReadLine(LoadSaveFile* file)
{
    std::string line;
    while (!LoadSaveFile_AtEnd(file)) {
        int32_t c = LoadSaveFile_ReadByte(file);
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return line;
}

// --- Binary handles ---

int32_t BinFile_FindFreeSlot()
{
    for (int32_t slot = 1; slot < FILE_HANDLE_SLOTS; ++slot)
        if (!s_bin[slot].open) return slot;
    return -1;
}

int32_t BinFile_Open(int32_t slot, const char* name, int32_t mode)
{
    if (!IsHandle(slot)) return -1;
    BinSlot& entry = s_bin[slot];
    ReleaseBinSlot(&entry, true);
    std::string path;
    ResolveExisting(name, true, &path);
    LoadSaveFile* record = nullptr;
    if (mode == BIN_FILE_READ) {
        record = LoadSaveFile_Open(path.c_str(), "rb");
    } else {
        Path_CreateDirectoryForFile(path.c_str());
        record = LoadSaveFile_Open(path.c_str(), mode == BIN_FILE_WRITE ? "wb" : "rw");
    }
    if (record == nullptr) {
        g_pMainConsole->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return -1;
    }
    entry.record = record;
    entry.path = path;
    entry.mode = mode;
    entry.open = true;
    return slot;
}

bool BinFile_IsOpen(int32_t handle) { return IsHandle(handle) && s_bin[handle].open; }

int32_t BinFile_Mode(int32_t handle) { return BinFile_IsOpen(handle) ? s_bin[handle].mode : -1; }

LoadSaveFile* BinFile_Record(int32_t handle) { return BinFile_IsOpen(handle) ? s_bin[handle].record : nullptr; }

bool BinFile_Close(int32_t handle)
{
    if (!BinFile_IsOpen(handle)) return false;
    return ReleaseBinSlot(&s_bin[handle], true);
}

void BinFile_Rewrite(int32_t handle)
{
    if (!BinFile_IsOpen(handle)) return;
    BinSlot& entry = s_bin[handle];
    LoadSaveFile_Close(entry.record);
    entry.record = LoadSaveFile_Open(entry.path.c_str(), "wb+");
    entry.mode = BIN_FILE_WRITE;
}

// --- Lifetime ---

void FileHandles_Reset()
{
    for (int32_t slot = 0; slot < FILE_HANDLE_SLOTS; ++slot) {
        ReleaseTextSlot(&s_text[slot], false, nullptr);
        ReleaseBinSlot(&s_bin[slot], false);
    }
}

void FileHandles_Shutdown()
{
    for (int32_t slot = 0; slot < FILE_HANDLE_SLOTS; ++slot) {
        ReleaseBinSlot(&s_bin[slot], true);
        ReleaseTextSlot(&s_text[slot], false, nullptr);
    }
}
