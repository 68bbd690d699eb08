// Binding of the data file's names: the "FUNC" chunk (function uses), the
// "VARI" chunk (variable uses), the walk over the "CODE" chunk's bytecode and
// the texture table of "TXTR" with the texture numbers of "TPAG".
//
// A name's uses form a chain inside the loaded data: the chunk gives the
// first use, the word at each use holds the distance in bytes to the next,
// and binding overwrites each word with the bound value as it walks.
// Every position is checked against the file before it is read or written.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/data_file_view.h"

// Where a chunk's payload lies in the loaded data.
struct ChunkSpan {
    uint8_t* data;  // the whole file
    DataFileView view;
    uint32_t payload;
    uint32_t length;
    bool newLayout;  // header version >= 15
};

// An unknown function or variable name ends the load: the message is raised
// as a fatal report and the process ends with code 1. Thrown to the pass,
// which does that.
struct NameBindingFailure {
    const char* format;  // "Error on load\nUnable to find function %s\n" or the variable form
    const char* name;
};

bool FUNC_Load(const ChunkSpan& chunk);
// False for a payload under 32 bytes (empty variable tables), else true.
bool VARI_Load(const ChunkSpan& chunk);
// The bytecode walk: in the older layout every opcode is remapped in place.
void CODE_Walk(const ChunkSpan& chunk);
bool TXTR_Load(const ChunkSpan& chunk);
// Rewrites the texture numbers of the "TPAG" entries at payload `tpag` to the
// run-time indexes of the texture table.
void TPAG_Rewrite(const DataFileView& view, uint8_t* data, uint32_t tpag, uint32_t length);

// The texture table: one run-time texture index per "TXTR" entry.
const std::vector<int32_t>& Texture_Table();
void Texture_ClearTable();

// The older layout's opcode remap (index: low 5 bits of the old top byte).
uint8_t Code_RemapOldOpcode(uint8_t oldTopByte);
// Operand bytes that follow an instruction with the operand flag, by data
// type: 8 for double and int64, 4 for the other value types, none above 7.
uint32_t Code_OperandSize(uint32_t dataType);
