#include "data/ini/ini_builtins.h"

#include <string>

#include "data/ini/ini_current.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

BUILTIN(F_IniOpen) { Ini_Open(KVGS(args, 0)); }

BUILTIN(F_IniOpenFromString)
{
    Ini_OpenFromString(KVGS(args, 0));
}

BUILTIN(F_IniClose)
{
    std::string text;
    if (Ini_Close(&text)) RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
    else RValue_SetString(result, nullptr);
}

BUILTIN(F_IniReadString)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    const char* fallback = KVGS(args, 2);
    const char* found = Ini_ReadString(section, key);
    RValue_SetString(result, found != nullptr ? found : fallback);
}

BUILTIN(F_IniReadReal)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    double fallback = KVGR(args, 2);
    RValue_SetReal(result, fallback);
    RValue_SetReal(result, Ini_ReadReal(section, key, fallback));
}

BUILTIN(F_IniWriteString)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    const char* value = KVGS(args, 2);
    Ini_WriteString(section, key, value);
}

BUILTIN(F_IniWriteReal)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    double value = KVGR(args, 2);
    Ini_WriteReal(section, key, value);
}

BUILTIN(F_IniKeyExists)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    RValue_SetReal(result, 0.0);
    RValue_SetReal(result, Ini_KeyExists(section, key) ? 1.0 : 0.0);
}

BUILTIN(F_IniSectionExists)
{
    const char* section = KVGS(args, 0);
    RValue_SetReal(result, 0.0);
    RValue_SetReal(result, Ini_SectionExists(section) ? 1.0 : 0.0);
}

BUILTIN(F_IniKeyDelete)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    Ini_DeleteKey(section, key);
}

BUILTIN(F_IniSectionDelete) { Ini_DeleteSection(KVGS(args, 0)); }

void Ini_RegisterBuiltins()
{
    Function_Add("ini_open", F_IniOpen, 1, true);
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, true);
    Function_Add("ini_close", F_IniClose, 0, true);
    Function_Add("ini_read_string", F_IniReadString, 3, true);
    Function_Add("ini_read_real", F_IniReadReal, 3, true);
    Function_Add("ini_write_string", F_IniWriteString, 3, true);
    Function_Add("ini_write_real", F_IniWriteReal, 3, true);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, true);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, true);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, true);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, true);
}
