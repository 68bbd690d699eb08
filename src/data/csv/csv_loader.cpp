#include "data/csv/csv_loader.h"

#include <memory>
#include <string>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_tables.h"
#include "data/files/file_sandbox.h"
#include "runtime/memory_manager.h"

namespace {

struct BlockFree {
    void operator()(char* block) const { MemoryManager_Free(block); }
};

// Where the scanner stands between lines: right after a CR, or at the start
// of a line (where a further line end ends no row).
struct LineState {
    bool afterCR = false;
    bool lineStart = true;
    bool inQuotes = false;

    // Feeds one character; whether it ends a row.
    bool EndsRow(char c)
    {
        if (c == '"') {
            inQuotes = !inQuotes;
            afterCR = lineStart = false;
            return false;
        }
        if (inQuotes) return false;
        if (c == '\r') {
            bool ends = !lineStart && !afterCR;
            afterCR = true;
            return ends;
        }
        if (c == '\n') {
            bool ends = !lineStart && !afterCR;
            lineStart = true;
            return ends;
        }
        afterCR = lineStart = false;
        return false;
    }
    bool BetweenLines() const { return afterCR || lineStart; }
};

int32_t CountFields(const char* row)
{
    int32_t fields = 1;
    bool inQuotes = false;
    for (const char* p = row; *p != '\0'; ++p) {
        if (*p == '"') inQuotes = !inQuotes;
        else if (*p == ',' && !inQuotes) ++fields;
    }
    return fields;
}

void StoreRowFields(CDS_Grid* grid, int32_t row, const char* text)
{
    std::string field;
    int32_t column = 0;
    bool inQuotes = false;
    for (const char* p = text;; ++p) {
        char c = *p;
        if (c == '\0' || (c == ',' && !inQuotes)) {
            if (column < grid->m_width) DsGrid_SetCellString(grid, column, row, field.c_str());
            if (c == '\0') return;
            field.clear();
            ++column;
        } else if (c == '"') {
            if (inQuotes && p[1] == '"') {
                field += '"';
                ++p;
            } else {
                inQuotes = !inQuotes;
            }
        } else {
            field += c;
        }
    }
}

}  // namespace

int32_t Csv_CountRows(const char* text, int32_t length)
{
    if (text == nullptr) return 0;
    LineState state;
    int32_t rows = 0;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i)
        if (state.EndsRow(text[i])) ++rows;
    if (!state.BetweenLines()) ++rows;
    return rows;
}

bool Csv_SplitRows(char* text, int32_t length, int32_t rowCount, std::vector<int32_t>* rowStarts)
{
    rowStarts->clear();
    if (text == nullptr || length <= 0 || text[0] == '\0' || rowCount <= 0) return false;
    LineState state;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        char c = text[i];
        bool lineEnd = !state.inQuotes && (c == '\r' || c == '\n');
        if (!lineEnd && state.BetweenLines() && !state.inQuotes &&
            static_cast<int32_t>(rowStarts->size()) < rowCount)
            rowStarts->push_back(i);
        state.EndsRow(c);
        // Every line end outside quotes is cut, those of the last row too.
        if (lineEnd) text[i] = '\0';
    }
    return true;
}

void DsGrid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (grid == nullptr || text == nullptr || !grid->Inside(column, row)) return;
    RValue value;
    RValue_InitString(&value, text);
    grid->SetCell(column, row, &value);
    RValue_Release(&value);
}

int32_t Csv_LoadToGrid(const char* fileName)
{
    int32_t length = 0;
    std::unique_ptr<char, BlockFree> file(File_LoadExisting(fileName, &length));
    if (file == nullptr) return -1;

    char* text = file.get();
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }

    int32_t rows = Csv_CountRows(text, length);
    std::vector<int32_t> rowStarts;
    if (!Csv_SplitRows(text, length, rows, &rowStarts) || rowStarts.empty()) return -1;
    int32_t columns = CountFields(text + rowStarts[0]);

    int32_t index = DsGrid_Create(columns, rows);
    CDS_Grid* grid = DsGrid_Find(index);
    if (grid == nullptr || grid->m_width != columns || grid->m_height != rows) {
        if (index >= 0) DsGrid_Destroy(index);
        return -1;
    }
    for (size_t row = 0; row < rowStarts.size(); ++row)
        StoreRowFields(grid, static_cast<int32_t>(row), text + rowStarts[row]);
    return index;
}
