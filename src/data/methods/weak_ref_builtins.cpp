#include "data/methods/weak_ref_builtins.h"

#include <algorithm>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/weak_ref.h"

namespace {

const CWeakRef* WeakRefOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->Kind() != OBJECT_KIND_WEAKREF)
        return nullptr;
    return dynamic_cast<const CWeakRef*>(value->obj);
}

}  // namespace

BUILTIN(F_WeakRefAlive)
{
    RValue_SetUndefined(result);
    if (argc != 1) {
        Error_Raise("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* weak = WeakRefOf(&args[0])) RValue_SetBool(result, weak->Target() != nullptr);
}

BUILTIN(F_WeakRefAnyAlive)
{
    RValue_SetUndefined(result);
    if (argc < 1 || argc > 3) {
        Error_Raise("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        Error_Raise("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RValueArray* array = args[0].arr;
    // An empty array may have no storage yet; only elements without storage
    // make an array invalid.
    if (array == nullptr || (array->items == nullptr && array->length > 0)) {
        Error_Raise("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int64_t length = array->length;
    int64_t start = argc > 1 ? KVGI32(args, 1) : 0;
    int64_t count = argc > 2 ? KVGI32(args, 2) : length;
    int64_t first = std::max<int64_t>(start, 0);
    if (first >= length) return;
    // A negative start shortens the window by its magnitude.
    int64_t window = start + count < length ? count + (start < 0 ? start : 0) : length - first;
    if (window <= 0) return;
    window = std::min(window, length - first);
    RValue_SetBool(result, false);
    bool alive = false;
    bool allWeak = true;
    for (int64_t i = first; i < first + window; ++i) {
        const CWeakRef* weak = WeakRefOf(&array->items[i]);
        if (weak == nullptr) allWeak = false;
        else if (weak->Target() != nullptr) alive = true;
    }
    if (!allWeak) RValue_SetUndefined(result);
    else RValue_SetBool(result, alive);
}

void Function_WeakRef_Register()
{
    Function_Add("weak_ref_alive", F_WeakRefAlive, 1, true);
    Function_Add("weak_ref_any_alive", F_WeakRefAnyAlive, 1, true);
}
