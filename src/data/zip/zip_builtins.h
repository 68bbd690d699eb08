// The archive built-ins registered with the file built-ins: zip_unzip.
#pragma once

#include "runtime/builtin_signature.h"

void F_ZipUnzip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Zip_RegisterBuiltins();
