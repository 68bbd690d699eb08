// The ini_* built-ins: the current INI (ini_current.h) for scripts.
#pragma once

#include "runtime/builtin_signature.h"

// Registers ini_open .. ini_section_delete; the file module's registration
// calls it.
void Ini_RegisterBuiltins();

void F_IniOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniOpenFromString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
