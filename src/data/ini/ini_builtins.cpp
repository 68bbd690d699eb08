#include "data/ini/ini_builtins.h"

#include <string>

#include "data/ini/ini_current.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

void F_IniOpen(RValue*, CInstance*, CInstance*, int, RValue* args) { Ini_Open(KVGS(args, 0)); }

void F_IniOpenFromString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Ini_OpenFromString(KVGS(args, 0));
}

void F_IniClose(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    std::string text;
    if (Ini_Close(&text)) RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
    else RValue_SetString(result, nullptr);
}

void F_IniReadString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    const char* fallback = KVGS(args, 2);
    const char* found = Ini_ReadString(section, key);
    RValue_SetString(result, found != nullptr ? found : fallback);
}

void F_IniReadReal(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    double fallback = KVGR(args, 2);
    RValue_SetReal(result, fallback);
    RValue_SetReal(result, Ini_ReadReal(section, key, fallback));
}

void F_IniWriteString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    const char* value = KVGS(args, 2);
    Ini_WriteString(section, key, value);
}

void F_IniWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    double value = KVGR(args, 2);
    Ini_WriteReal(section, key, value);
}

void F_IniKeyExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    RValue_SetReal(result, 0.0);
    RValue_SetReal(result, Ini_KeyExists(section, key) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    RValue_SetReal(result, 0.0);
    RValue_SetReal(result, Ini_SectionExists(section) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* section = KVGS(args, 0);
    const char* key = KVGS(args, 1);
    Ini_DeleteKey(section, key);
}

void F_IniSectionDelete(RValue*, CInstance*, CInstance*, int, RValue* args) { Ini_DeleteSection(KVGS(args, 0)); }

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
