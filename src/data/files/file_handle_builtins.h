// The file_text_* and file_bin_* built-ins: files behind handles
// (file_handles.h) for scripts.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the text-file built-ins, then the binary-file built-ins, and
// clears both handle tables.
void FileHandles_RegisterBuiltins();

void F_FileTextOpenRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenAppend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenFromString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEof(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEoln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinRewrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinReadByte(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinWriteByte(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
