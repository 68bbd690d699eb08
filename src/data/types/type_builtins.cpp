#include "data/types/type_builtins.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/methods/method_builtins.h"
#include "data/methods/method_values.h"
#include "data/types/type_functions.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_ref.h"
#include "runtime/script_table.h"
#include "runtime/value_text.h"

namespace {

// The tests that compare the whole kind word fail for a value whose upper
// flag bits are set; the others look at the low 24 bits only.
bool WholeKindIs(const RValue* v, uint32_t kind) { return v->kind == kind; }

bool IsObjectWith(const RValue* v) { return WholeKindIs(v, VALUE_OBJECT) && v->obj != nullptr; }

// Reads the value as a real with errors suppressed; a value that cannot be
// read gives 0. The suppression and the error-happened state are left as
// they were.
double QuietReal(const RValue* v)
{
    bool wasSuppressed = Error_IsSuppressed();
    bool wasPending = Error_PendingWhileSuppressed();
    Error_SetSuppressed(true);
    Error_ClearPending();
    double d = RValue_ToReal(v);
    bool failed = Error_PendingWhileSuppressed();
    Error_SetSuppressed(wasSuppressed);
    Error_SetPendingWhileSuppressed(wasPending);
    return failed ? 0.0 : d;
}

bool StringIsNaN(const RValue* v)
{
    const char* text = RValue_TextOrNull(v);
    if (text == nullptr) return true;
    double parsed = 0.0;
    return !String_ParseNumber(text, &parsed);
}

// The name is_instanceof compares with: the script or built-in that c names.
const char* FunctionNameOf(RValue* args, int n)
{
    const RValue* c = &args[n];
    if (RValue_Kind(c) == VALUE_OBJECT) {
        if (c->obj == nullptr || c->obj->Kind() != OBJECT_KIND_METHOD) return nullptr;
        CScript* record = Method_ScriptRecord(static_cast<const CScriptRef*>(c->obj));
        return record ? record->m_name : nullptr;
    }
    int32_t index = KVGI32(args, n);
    if (index == -1) return nullptr;
    if ((index & 0x00FFFFFF) < Function_Count()) {
        const char* name = nullptr;
        Function_GetDetails(index & 0x00FFFFFF, &name, nullptr, nullptr);
        return name;
    }
    if (index & 0x01000000) return nullptr;
    CScript* record = index >= FUNCTION_INDEX_SCRIPT_BASE ? Script_GetRecord(index - FUNCTION_INDEX_SCRIPT_BASE)
                                                          : Script_RecordForIndexCached(index);
    return record ? record->m_name : nullptr;
}

bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

void Format(RValue* result, int argc, RValue* args, bool escape)
{
    // A template with no parts at all is empty.
    if (argc <= 0) {
        RValue_SetString(result, "");
        return;
    }
    if (!WholeKindIs(&args[0], VALUE_STRING)) {
        TextBuilder text{};
        text.AppendValue(&args[0]);
        RValue_SetStringN(result, text.Text(), static_cast<uint32_t>(text.length));
        text.Free();
        return;
    }
    if (argc <= 1) {
        RValue_Assign(result, &args[0]);
        return;
    }
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) texts.emplace_back(KVGS(args, i));
    std::string out = String_FormatPlaceholders(RValue_TextOrEmpty(&args[0]), texts, escape);
    RValue_SetStringN(result, out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

#define KIND_TEST(name, test)           \
    BUILTIN(name)                       \
    {                                   \
        const RValue* v = &args[0];     \
        RValue_SetBool(result, (test)); \
    }

KIND_TEST(F_IsBool, WholeKindIs(v, VALUE_BOOL))
KIND_TEST(F_IsReal, WholeKindIs(v, VALUE_REAL))
KIND_TEST(F_IsString, WholeKindIs(v, VALUE_STRING))
KIND_TEST(F_IsArray, WholeKindIs(v, VALUE_ARRAY))
KIND_TEST(F_IsUndefined, WholeKindIs(v, VALUE_UNDEFINED))
KIND_TEST(F_IsInt32, WholeKindIs(v, VALUE_INT32))
KIND_TEST(F_IsInt64, WholeKindIs(v, VALUE_INT64))
KIND_TEST(F_IsPtr, WholeKindIs(v, VALUE_PTR))
KIND_TEST(F_IsHandle, RValue_Kind(v) == VALUE_REF)
KIND_TEST(F_IsNumeric, RValue_Kind(v) == VALUE_REAL || RValue_Kind(v) == VALUE_INT32 ||
                           RValue_Kind(v) == VALUE_INT64 || RValue_Kind(v) == VALUE_BOOL ||
                           RValue_Kind(v) == VALUE_REF)
KIND_TEST(F_IsStruct, IsObjectWith(v) && v->obj->Kind() != OBJECT_KIND_INSTANCE)
KIND_TEST(F_IsMethod, IsObjectWith(v) && v->obj->Kind() == OBJECT_KIND_METHOD)
KIND_TEST(F_IsCallable, Method_IsCallable(v))
KIND_TEST(F_IsInfinity, std::isinf(QuietReal(v)))

#undef KIND_TEST

BUILTIN(F_IsNaN)
{
    const RValue* v = &args[0];
    bool nan;
    switch (v->kind) {
    case VALUE_STRING: nan = StringIsNaN(v); break;
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT: nan = true; break;
    default: nan = std::isnan(QuietReal(v)); break;
    }
    RValue_SetBool(result, nan);
}

BUILTIN(F_TypeOf)
{
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        Error_Raise("typeof : argument is unset");
        return;
    }
    RValue_SetString(result, RValue_KindName(&args[0]));
}

BUILTIN(F_InstanceOf)
{
    if (argc != 1) {
        Error_Raise("too many arguments to instanceof");
        return;
    }
    RValue_SetUndefined(result);
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) return;
    if (const char* name = Type_InstanceOfName(args[0].obj)) RValue_SetString(result, name);
}

BUILTIN(F_IsInstanceOf)
{
    RValue_SetBool(result, false);
    const char* name = FunctionNameOf(args, 1);
    if (name == nullptr) return;
    const RValue* x = &args[0];
    if (RValue_Kind(x) != VALUE_OBJECT || x->obj == nullptr) return;
    bool match = false;
    switch (x->obj->Kind()) {
    case OBJECT_KIND_STRUCT:
        for (const KVObjectBase* p = x->obj->m_prototype; p != nullptr && !match; p = p->m_prototype)
            match = SameName(p->m_className, name);
        break;
    case OBJECT_KIND_INSTANCE: {
        const CObjectDef* object = static_cast<const CInstance*>(x->obj)->m_pObject;
        match = object != nullptr && std::string_view(Runtime_WorldHooks().objectName(object)) == name;
        break;
    }
    case OBJECT_KIND_PROPERTY_PAIR: match = SameName("accessor", name); break;
    case OBJECT_KIND_METHOD: match = SameName("function", name); break;
    case OBJECT_KIND_WEAKREF: match = SameName("weakref", name); break;
    default: break;
    }
    RValue_SetBool(result, match);
}

// --- Conversions ---

BUILTIN(F_Real)
{
    double d = RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]);
    RValue_SetReal(result, d);
}

BUILTIN(F_Bool)
{
    RValue_SetBool(result, RValue_ToBool(&args[0]) ? 1 : 0);
}

BUILTIN(F_Int64)
{
    RValue_SetInt64(result, RValue_ToInt64(&args[0]));
}

BUILTIN(F_Ptr)
{
    int64_t pointer = Arg_GetPtrValue(&args[0]);
    RValue_SetUndefined(result);
    result->i64 = pointer;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

BUILTIN(F_String) { Format(result, argc, args, true); }

BUILTIN(F_StringTemplate) { Format(result, argc, args, false); }

BUILTIN(F_HandleParse)
{
    const char* text = KVGS(args, 0);
    RValue_SetUndefined(result);
    int32_t typeCode = 0;
    int32_t index = 0;
    if (Handle_Parse(text, &typeCode, &index)) RValue_SetRefValue(result, typeCode, index);
}

#undef TYPE_BUILTIN

void Function_Type_RegisterTests()
{
    Function_Add("is_bool", F_IsBool, 1, true);
    Function_Add("is_real", F_IsReal, 1, true);
    Function_Add("is_numeric", F_IsNumeric, 1, true);
    Function_Add("is_string", F_IsString, 1, true);
    Function_Add("is_array", F_IsArray, 1, true);
    Function_Add("is_undefined", F_IsUndefined, 1, true);
    Function_Add("is_int32", F_IsInt32, 1, true);
    Function_Add("is_int64", F_IsInt64, 1, true);
    Function_Add("is_ptr", F_IsPtr, 1, true);
    Function_Add("is_struct", F_IsStruct, 1, true);
    Function_Add("is_callable", F_IsCallable, 1, true);
    Function_Add("is_handle", F_IsHandle, 1, true);
    Function_Method_Register();
    Function_Add("is_method", F_IsMethod, 1, true);
    Function_Add("is_nan", F_IsNaN, 1, true);
    Function_Add("is_infinity", F_IsInfinity, 1, true);
    Function_Add("typeof", F_TypeOf, 1, true);
    Function_Add("instanceof", F_InstanceOf, 1, true);
    Function_Add("is_instanceof", F_IsInstanceOf, 2, true);
}

void Function_Type_RegisterConversions()
{
    Function_Add("real", F_Real, 1, true);
    Function_Add("bool", F_Bool, 1, true);
    Function_Add("string", F_String, -1, true);
    Function_Add("@@string@@", F_StringTemplate, -1, true);
    Function_Add("int64", F_Int64, 1, true);
    Function_Add("ptr", F_Ptr, 1, true);
    Function_Add("handle_parse", F_HandleParse, 1, true);
}
