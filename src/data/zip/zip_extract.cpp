#include "data/zip/zip_extract.h"

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "data/files/file_sandbox.h"
#include "runtime/console.h"

namespace {

constexpr size_t kJoinedLimit = 1022;
// Unix file-type bits of an entry's external attributes (upper 16 bits).
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixSymlink = 0120000;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsSymlink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixSymlink;
}

// Reads an entry whole; false (with the write-failure line printed by the
// caller) when it is too large or its block cannot be had.
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint64_t size, std::vector<uint8_t>* out)
{
    if (size > ZIP_ENTRY_SIZE_LIMIT) return false;
    try {
        out->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) return false;
    uint64_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, out->data() + done, size - done);
        if (got <= 0) break;
        done += static_cast<uint64_t>(got);
        if (done < size) std::printf("read underflow detected");
    }
    zip_fclose(file);
    // A stream that ends early keeps what it gave.
    out->resize(static_cast<size_t>(done));
    return true;
}

// Walks the archive's entries in index order: unsafe entries are reported
// and skipped, a name table receives the joined paths, and every accepted
// entry with bytes goes to the sink (read whole, or null when it could not
// be read). Answers the number of entries.
int32_t ExtractAll(zip_t* archive, const char* destination, int32_t slots, int32_t slotWidth, char* nameTable,
                   ZipEntrySink sink, void* user)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<uint8_t> bytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        std::string joined = std::string(destination) + "/" + (name != nullptr ? name : "");
        if (joined.size() > kJoinedLimit) joined.resize(kJoinedLimit);
        if (name == nullptr || !Zip_IsEntryPathSafe(destination, joined.c_str()) || IsSymlink(archive, index)) {
            g_pErrorConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", joined.c_str());
            continue;
        }
        if (nameTable != nullptr && i < slots && slotWidth > 0) {
            char* slot = nameTable + static_cast<size_t>(i) * static_cast<size_t>(slotWidth);
            std::snprintf(slot, static_cast<size_t>(slotWidth), "%s", joined.c_str());
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) continue;
        // Folders and empty files produce no file.
        if (stat.size == 0) continue;
        const bool read = ReadEntry(archive, index, stat.size, &bytes);
        sink(joined.c_str(), name, read ? &bytes : nullptr, user);
        bytes = {};
    }
    return static_cast<int32_t>(count);
}

void WriteEntryToSaveArea(const char* joinedPath, const char*, std::vector<uint8_t>* bytes, void*)
{
    if (bytes == nullptr || !File_WriteToSaveArea(joinedPath, bytes->data(), bytes->size()))
        g_pErrorConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
}

}  // namespace

bool Zip_IsEntryPathSafe(const char* destination, const char* joinedPath)
{
    if (destination == nullptr || joinedPath == nullptr) return false;
    const std::string_view d(destination), p(joinedPath);
    if (p.size() <= d.size() || !IsSeparator(p[d.size()])) return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != std::tolower(static_cast<unsigned char>(d[i])))
            return false;
    // The rest after the separator: the entry's own name.
    const std::string_view name = p.substr(d.size() + 1);
    if (name.empty() || IsSeparator(name[0])) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

int32_t Zip_Unzip(const char* archivePath, const char* destination, int32_t slots, int32_t slotWidth, char* nameTable)
{
    int error = 0;
    zip_t* archive = archivePath != nullptr ? zip_open(archivePath, 0, &error) : nullptr;
    if (archive == nullptr) {
        g_pErrorConsole->Output("Unable to open %s for decompression\n", archivePath != nullptr ? archivePath : "");
        return 0;
    }
    const int32_t count = ExtractAll(archive, destination, slots, slotWidth, nameTable, WriteEntryToSaveArea, nullptr);
    zip_discard(archive);
    return count;
}

int32_t Zip_ForEachEntryInMemory(const void* bytes, size_t length, const char* archiveName, const char* destination,
                                 ZipEntrySink sink, void* user)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes, length, 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (source != nullptr) zip_source_free(source);
        g_pErrorConsole->Output("Unable to open %s for decompression\n", archiveName != nullptr ? archiveName : "");
        return -1;
    }
    const int32_t count = ExtractAll(archive, destination, 0, 0, nullptr, sink, user);
    zip_discard(archive);
    return count;
}

int32_t Zip_UnzipFromMemory(const void* bytes, size_t length, const char* archiveName, const char* destination)
{
    return Zip_ForEachEntryInMemory(bytes, length, archiveName, destination, WriteEntryToSaveArea, nullptr);
}
