#include "runtime/crc32.h"

namespace {
struct Crc32Table {
    uint32_t entries[256];
    constexpr Crc32Table() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};
// Built at compile time, so it is ready before any static constructor runs.
constexpr Crc32Table s_table;
}  // namespace

void CRC32_InitTable() {}

uint32_t CRC32_Bytes(const void* data, size_t size, uint32_t start)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t crc = start;
    for (size_t i = 0; i < size; ++i) crc = s_table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t CRC32_String(const char* text)
{
    if (!text) return 0xFFFFFFFFu;
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = s_table.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}
