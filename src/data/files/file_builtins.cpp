#include "data/files/file_builtins.h"

#include <string>

#include "data/csv/csv_loader.h"
#include "data/files/command_line_parameters.h"
#include "data/files/file_handle_builtins.h"
#include "data/files/file_support.h"
#include "data/files/file_system.h"
#include "data/files/temp_directory.h"
#include "data/ini/ini_builtins.h"
#include "data/zip/zip_builtins.h"
#include "data/json/function_json.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

void SetText(RValue* result, const std::string& text)
{
    RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
}

// The text of a string argument, null for a string without text.
const char* TextOrNull(RValue* args, int n)
{
    return RValue_Kind(&args[n]) == VALUE_STRING ? RValue_TextOrNull(&args[n]) : KVGS(args, n);
}

bool GetTempDirectory(CInstance*, int32_t, RValue* out)
{
    std::string folder = Runner_GetTempDirectory();
    if (folder.empty()) RValue_SetUndefined(out);
    else SetText(out, folder);
    return true;
}

}  // namespace

BUILTIN(F_FileExists)
{
    RValue_SetReal(result, File_Exists(KVGS(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_FileDelete)
{
    RValue_SetBool(result, File_Delete(KVGS(args, 0)));
}

BUILTIN(F_FileRename)
{
    const char* from = KVGS(args, 0);
    const char* to = KVGS(args, 1);
    RValue_SetBool(result, File_Rename(from, to));
}

BUILTIN(F_FileCopy)
{
    RValue_SetReal(result, -1.0);
    const char* from = KVGS(args, 0);
    const char* to = KVGS(args, 1);
    RValue_SetReal(result, File_Copy(from, to));
}

BUILTIN(F_DirectoryExists)
{
    RValue_SetReal(result, Directory_Exists(KVGS(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_DirectoryCreate)
{
    RValue_SetBool(result, Directory_Create(KVGS(args, 0)));
}

BUILTIN(F_DirectoryDestroy) { Directory_Destroy(KVGS(args, 0)); }

BUILTIN(F_FileFindFirst)
{
    const char* mask = KVGS(args, 0);
    double asked = KVGR(args, 1);
    // Truncated as an integer; a real beyond the int32 range asks for nothing.
    int32_t attributes = asked > -2147483649.0 && asked < 2147483648.0 ? static_cast<int32_t>(asked) : 0;
    std::string name;
    File_FindFirst(mask, attributes, &name);
    SetText(result, name);
}

BUILTIN(F_FileFindNext)
{
    std::string name;
    File_FindNext(&name);
    SetText(result, name);
}

BUILTIN(F_FileFindClose) { File_FindClose(); }

BUILTIN(F_FileAttributes)
{
    const char* name = KVGS(args, 0);
    int32_t asked = KVGI32(args, 1);
    RValue_SetReal(result, asked & File_GetAttributes(name));
}

BUILTIN(F_FilenameName)
{
    SetText(result, Filename_Name(KVGS(args, 0)));
}

BUILTIN(F_FilenamePath)
{
    const char* name = TextOrNull(args, 0);
    if (name == nullptr) {
        Error_Raise("null string passed to filename_path");
        return;
    }
    SetText(result, Filename_Path(name));
}

BUILTIN(F_FilenameDir)
{
    const char* name = TextOrNull(args, 0);
    if (name == nullptr) {
        Error_Raise("null string passed to filename_dir");
        return;
    }
    SetText(result, Filename_Dir(name));
}

BUILTIN(F_FilenameDrive)
{
    SetText(result, Filename_Drive(KVGS(args, 0)));
}

BUILTIN(F_FilenameExt)
{
    SetText(result, Filename_Ext(KVGS(args, 0)));
}

BUILTIN(F_FilenameChangeExt)
{
    const char* name = TextOrNull(args, 0);
    const char* ext = KVGS(args, 1);
    if (name == nullptr) {
        RValue_SetString(result, nullptr);
        return;
    }
    SetText(result, Filename_ChangeExt(name, ext));
}

BUILTIN(F_EnvironmentGetVariable)
{
    const char* name = TextOrNull(args, 0);
    if (name == nullptr) {
        RValue_SetString(result, nullptr);
        return;
    }
    std::string value;
    Env_GetVariable(name, &value);
    SetText(result, value);
}

BUILTIN(F_ParameterCount)
{
    RValue_SetReal(result, Parameter_Count());
}

BUILTIN(F_ParameterString)
{
    std::string parameter;
    if (Parameter_Get(KVGI32(args, 0), &parameter)) SetText(result, parameter);
    else RValue_SetString(result, nullptr);
}

BUILTIN(F_LoadCsv)
{
    RValue_SetRefValue(result, REFTYPE_DS_GRID, -1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("load_csv - parameter should be a filename");
        return;
    }
    RValue_SetRefValue(result, REFTYPE_DS_GRID, Csv_LoadToGrid(RValue_TextOrEmpty(&args[0])));
}

void File_RegisterFileBuiltins()
{
    Function_Add("file_exists", F_FileExists, 1, true);
    Function_Add("file_delete", F_FileDelete, 1, true);
    Function_Add("file_rename", F_FileRename, 2, true);
    Function_Add("file_copy", F_FileCopy, 2, true);
    Function_Add("directory_exists", F_DirectoryExists, 1, true);
    Function_Add("directory_create", F_DirectoryCreate, 1, true);
    Function_Add("directory_destroy", F_DirectoryDestroy, 1, true);
    Function_Add("file_find_first", F_FileFindFirst, 2, true);
    Function_Add("file_find_next", F_FileFindNext, 0, true);
    Function_Add("file_find_close", F_FileFindClose, 0, true);
    Function_Add("file_attributes", F_FileAttributes, 2, true);
    Function_Add("filename_name", F_FilenameName, 1, true);
    Function_Add("filename_path", F_FilenamePath, 1, true);
    Function_Add("filename_dir", F_FilenameDir, 1, true);
    Function_Add("filename_drive", F_FilenameDrive, 1, true);
    Function_Add("filename_ext", F_FilenameExt, 1, true);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, true);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, true);
    Function_Add("parameter_count", F_ParameterCount, 0, true);
    Function_Add("parameter_string", F_ParameterString, 1, true);
    Function_Add("load_csv", F_LoadCsv, 1, true);
    FileHandles_RegisterBuiltins();
    Ini_RegisterBuiltins();
}

namespace {
constexpr BuiltinVariableAccessors kVariables[] = {{"temp_directory", &GetTempDirectory, nullptr}};
}  // namespace

void File_RegisterVariables() { Variable_BuiltIn_Add("temp_directory", &GetTempDirectory, nullptr, 0); }

const BuiltinVariableAccessors* File_FindVariable(const char* name)
{
    return BuiltinVariableAccessors_Find(kVariables, 1, name);
}

void Function_File_Init()
{
    File_RegisterFileBuiltins();
    Function_JSON_Init();
    Zip_RegisterBuiltins();
}
