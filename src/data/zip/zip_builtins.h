// The archive built-ins registered with the file built-ins: zip_unzip.
#pragma once

#include <cstddef>

#include "runtime/builtin_signature.h"

// The real path of an archive a script names: the save area's file when it
// is there, else the bundle's, else the save-area path (where opening fails).
void Zip_ResolveArchivePath(const char* name, char* out, size_t capacity);

void F_ZipUnzip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Zip_RegisterBuiltins();
