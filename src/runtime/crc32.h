// CRC-32 with the reflected polynomial 0xEDB88320, start value 0xFFFFFFFF and
// no final inversion: the hash of string values and of ds_map keys.
#pragma once

#include <cstddef>
#include <cstdint>

void CRC32_InitTable();
// 0xFFFFFFFF for a null text.
uint32_t CRC32_String(const char* text);
uint32_t CRC32_Bytes(const void* data, size_t size, uint32_t start = 0xFFFFFFFFu);
