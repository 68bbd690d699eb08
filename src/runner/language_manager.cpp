#include "runner/language_manager.h"

#include <vector>

namespace {

LanguageTable s_table;
// Storage behind the table's pointers.
std::vector<const char*> s_texts;
std::vector<LanguageRecord> s_records;

}  // namespace

void Language_Free()
{
    s_table = LanguageTable();
    s_texts = {};
    s_records = {};
}

const LanguageTable& Language_Table() { return s_table; }

bool Language_LoadChunk(const ChunkSpan& c)
{
    Language_Free();
    const DataFileView& v = c.view;
    const uint64_t end = c.payload + static_cast<uint64_t>(c.length);
    v.Require(c.payload, 12, "language count");
    const int32_t languages = v.I32(c.payload + 4, "language count");
    const int32_t entries = v.I32(c.payload + 8, "entry count");
    if (languages <= 0 || entries <= 0) return true;
    const uint64_t n = static_cast<uint32_t>(entries);
    const uint64_t l = static_cast<uint32_t>(languages);
    if (c.payload + 12 + 4 * n > end) v.Fail("entry count");
    if (c.payload + 12 + 4 * n + l * (8 + 4 * n) > end) v.Fail("language count");

    // Checked whole before any is kept.
    std::vector<const char*> texts(n + l * n);
    std::vector<LanguageRecord> records(l);
    for (uint64_t i = 0; i < n; ++i) texts[i] = v.String(v.U32(c.payload + 12 + 4 * i, "entry name"), "entry name");
    uint64_t at = c.payload + 12 + 4 * n;
    for (uint64_t k = 0; k < l; ++k) {
        records[k].name = v.String(v.U32(at, "language name"), "language name");
        records[k].region = v.String(v.U32(at + 4, "language region"), "language region");
        for (uint64_t i = 0; i < n; ++i)
            texts[n + k * n + i] = v.String(v.U32(at + 8 + 4 * i, "language entry"), "language entry");
        at += 8 + 4 * n;
    }
    s_texts = std::move(texts);
    s_records = std::move(records);
    for (uint64_t k = 0; k < l; ++k) s_records[k].entries = s_texts.data() + n + k * n;
    s_table.languageCount = languages;
    s_table.entryCount = entries;
    s_table.entryNames = s_texts.data();
    s_table.languages = s_records.data();
    s_table.current = 0;
    return true;
}
