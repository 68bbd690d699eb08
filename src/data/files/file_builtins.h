// The file module's built-ins: existence, copying, renaming, deleting and
// listing of files and folders, the pieces of file names, the environment,
// the command line and load_csv; and the module's registration, which also
// brings in the file handles, the INI and the JSON families.
#pragma once

#include "runtime/builtin_signature.h"
#include "runtime/builtin_variables.h"

// Registers every built-in of the file module: File_RegisterFileBuiltins,
// then JSON. The zip and HTTP families join here when they exist.
void Function_File_Init();
// Registers this family, then the text and binary file handles and the INI.
void File_RegisterFileBuiltins();
// Adds the file module's read-only built-in variables to the variable table:
// temp_directory (the runner's temporary folder, undefined while there is
// none).
void File_RegisterVariables();
// The accessors of one of those rows, for the global registration's order.
const BuiltinVariableAccessors* File_FindVariable(const char* name);

void F_FileExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileRename(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileAttributes(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenamePath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDir(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDrive(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameChangeExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EnvironmentGetVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadCsv(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
