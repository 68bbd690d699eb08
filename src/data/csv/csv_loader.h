// Comma-separated text files read into a new ds_grid: one grid row per text
// line, one cell per field, every filled cell a string (no field becomes a
// number); the grid is as wide as the first row has fields. Fields may be
// quoted with double quotes: inside, commas and line breaks are ordinary and
// two quotes stand for one. Blank lines make no rows; a UTF-8 byte-order mark
// is skipped; unbalanced quotes make the rest of the file one quoted section.
#pragma once

#include <cstdint>
#include <vector>

class CDS_Grid;

// Reads the file (save area first, then bundle) into a new grid; the grid's
// index, or -1 when the file exists nowhere or holds no row.
int32_t Csv_LoadToGrid(const char* fileName);

// The number of rows of the text (length bytes, or up to a NUL).
int32_t Csv_CountRows(const char* text, int32_t length);
// Records the start of each row (at most rowCount) and overwrites every line
// end outside quotes with NUL; false for no text, an empty text or no rows.
bool Csv_SplitRows(char* text, int32_t length, int32_t rowCount, std::vector<int32_t>* rowStarts);

// Stores a new string made from the text into a cell inside the grid;
// nothing for no grid, no text or a cell outside.
void DsGrid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
