#include "data/methods/method_builtins.h"

#include <algorithm>
#include <vector>

#include "data/methods/callable_call.h"
#include "data/methods/method_values.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"

namespace {

// The id method() accepts for an unbound method without complaint.
constexpr int32_t kIdNone = -16;

const CScriptRef* MethodOf(const RValue* value)
{
    if (value->kind != VALUE_OBJECT || value->obj == nullptr || value->obj->Kind() != OBJECT_KIND_METHOD)
        return nullptr;
    return dynamic_cast<const CScriptRef*>(value->obj);
}

}  // namespace

BUILTIN(F_MethodBind)
{
    RValue_SetUndefined(result);
    Method_PreparePrototype();
    KVObjectBase* context = nullptr;
    const RValue* target = &args[0];
    if (RValue_Kind(target) == VALUE_OBJECT) {
        context = target->obj;
    } else if (RValue_Kind(target) != VALUE_UNDEFINED) {
        int32_t id = KVGI32(args, 0);
        if (id != kIdNone) {
            context = Method_ContextForId(id, self, other);
            if (context == nullptr) {
                Error_Raise("Unable to find instance for id %d", id);
                return;
            }
        }
    }
    const RValue* function = &args[1];
    if (RValue_Kind(function) == VALUE_OBJECT) {
        if (MethodOf(function) != nullptr) Method_Rebind(result, function, context);
        return;
    }
    Method_FromFunctionIndex(result, KVGI32(args, 1), context);
}

BUILTIN(F_MethodGetIndex)
{
    RValue_SetUndefined(result);
    const CScriptRef* method = MethodOf(&args[0]);
    if (method == nullptr) return;
    RValue_SetRefValue(result, REFTYPE_SCRIPT, Method_GetFunctionIndex(method));
}

BUILTIN(F_MethodGetSelf)
{
    RValue_SetUndefined(result);
    const CScriptRef* method = MethodOf(&args[0]);
    if (method == nullptr || RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || method->m_boundSelf.obj == nullptr)
        return;
    KVObjectBase* bound = method->m_boundSelf.obj;
    if (bound->Kind() == OBJECT_KIND_INSTANCE) RValue_SetRefValue(result, REFTYPE_INSTANCE, Object_InstanceId(bound));
    else RValue_SetObject(result, bound);
}

BUILTIN(F_MethodCall)
{
    RValue_SetUndefined(result);
    if (argc < 1) {
        Error_Raise("method_call : wrong number of arguments");
        return;
    }
    RValueArray* array = nullptr;
    if (argc > 1) {
        if (args[1].kind != VALUE_ARRAY) {
            Error_Raise("method_call : argument 1 must be an array");
            return;
        }
        array = args[1].arr;
    }
    int32_t length = array ? array->length : 0;
    int64_t start = argc > 2 ? KVGI32(args, 2) : 0;
    int64_t count = argc > 3 ? KVGI32(args, 3) : length;
    if (start < 0) start += length;
    start = std::clamp<int64_t>(start, 0, length);
    // The chosen elements, in walk order, as counted copies: the callee may
    // change the array while it runs.
    std::vector<RValue> values;
    auto take = [&](int64_t index) {
        RValue copy;
        RValue_CopyRef(&copy, &array->items[index]);
        values.push_back(copy);
    };
    if (count >= 0) {
        for (int64_t i = start; i < std::min<int64_t>(length, start + count); ++i) take(i);
    } else if (length > 0) {
        int64_t s = std::min<int64_t>(start, length - 1);
        int64_t taken = std::min<int64_t>(-count, s + 1);
        for (int64_t i = 0; i < taken; ++i) take(s - i);
    }
    RValue callee;
    RValue_InitUndefined(&callee);
    RValue_Copy(&callee, &args[0]);
    try {
        Callable_Call(self, other, result, &callee, static_cast<int32_t>(values.size()), values.data());
    } catch (...) {
        for (RValue& value : values) RValue_Release(&value);
        RValue_Release(&callee);
        throw;
    }
    for (RValue& value : values) RValue_Release(&value);
    RValue_Release(&callee);
}

void Function_Method_Register()
{
    Function_Add("method", F_MethodBind, 2, true);
    Function_Add("method_get_index", F_MethodGetIndex, 1, true);
    Function_Add("method_get_self", F_MethodGetSelf, 1, true);
    Function_Add("method_call", F_MethodCall, -1, true);
}
