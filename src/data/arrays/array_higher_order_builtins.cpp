#include "data/arrays/array_higher_order_builtins.h"

#include <vector>

#include "data/arrays/array_functions.h"
#include "data/methods/callable_call.h"
#include "data/types/padded_args.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {

// One walk of a higher-order built-in: the array value it walks, the
// positions the range rule chose, and the callback.
class Walk {
public:
    // Reads the array (argument 0), the callback (argument 1) and the range
    // (offset and length at rangeArg and rangeArg + 1). False after the
    // readers' errors or the bounds warning (which prints on the debug
    // console instead when quietBounds is set).
    bool Begin(const char* name, int argc, RValue* args, bool writable, int rangeArg, CInstance* self,
               CInstance* other, bool quietBounds = false)
    {
        m_self = self;
        m_other = other;
        m_arrayValue = &args[0];
        PaddedArgs<2> a(argc, args);
        RValueArray* array = nullptr;
        if (!Array_ReadArgument(a.get(), 0, writable, &array)) return false;
        const RValue* callable = Arg_GetCallable(a.get(), 1, self, other);
        if (callable == nullptr) return false;
        RValue_Copy(&m_callable.value, callable);
        m_range = Array_RangeFromArgs(array ? array->length : 0, argc, args, rangeArg);
        if (!m_range.inBounds) {
            if (quietBounds) g_pDebugConsole->Output("%s :: index is not within the array bounds.\n", name);
            else Array_WarnBounds(name);
            return false;
        }
        return true;
    }

    int32_t Count() const { return m_range.count; }
    int32_t Position(int32_t k) const { return m_range.start + k * m_range.step; }
    RValueArray* Array() const { return m_arrayValue->arr; }

    // The element at walk step k as the array holds it now (undefined past
    // an end that a callback moved).
    void ReadElement(int32_t k, RValue* out) const
    {
        RValueArray* array = Array();
        int32_t position = Position(k);
        if (array != nullptr && position < array->length) RValue_Assign(out, &array->items[position]);
        else RValue_SetUndefined(out);
    }

    // Calls the callback with (element, index) of step k, or with the
    // accumulator first; the return value goes to `returned`.
    void Call(int32_t k, RValue* returned, const RValue* accumulator = nullptr)
    {
        RValue values[3];
        int32_t n = 0;
        RValue_InitUndefined(&values[0]);
        RValue_InitUndefined(&values[1]);
        if (accumulator != nullptr) RValue_Assign(&values[n++], accumulator);
        ReadElement(k, &values[n++]);
        RValue_InitReal(&values[n++], Position(k));
        try {
            Callable_Call(m_self, m_other, returned, &m_callable.value, n, values);
        } catch (...) {
            for (int32_t i = 0; i < n; ++i) RValue_Release(&values[i]);
            throw;
        }
        for (int32_t i = 0; i < n; ++i) RValue_Release(&values[i]);
    }

    bool CallTest(int32_t k)
    {
        ScopedValue returned;
        Call(k, &returned.value);
        return RValue_ToBool(&returned.value);
    }

private:
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
    RValue* m_arrayValue = nullptr;
    ScopedValue m_callable;
    ArrayRange m_range;
};

// Writes a counted copy into element `position` of the walked array when it
// still has that element.
void StoreIfInside(RValueArray* array, int32_t position, const RValue* value)
{
    if (array != nullptr && position < array->length) Array_StoreElement(array, position, value);
}

}  // namespace

BUILTIN(F_ArrayForeach)
{
    RValue_SetUndefined(result);
    Walk walk;
    if (!walk.Begin("array_for_each", argc, args, false, 2, self, other)) return;
    ScopedValue returned;
    for (int32_t k = 0; k < walk.Count(); ++k) walk.Call(k, &returned.value);
}

BUILTIN(F_ArrayAll)
{
    RValue_SetBool(result, true);
    Walk walk;
    if (!walk.Begin("array_all", argc, args, false, 2, self, other)) return;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        if (!walk.CallTest(k)) {
            RValue_SetBool(result, false);
            return;
        }
    }
}

BUILTIN(F_ArrayAny)
{
    RValue_SetBool(result, false);
    Walk walk;
    if (!walk.Begin("array_any", argc, args, false, 2, self, other)) return;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        if (walk.CallTest(k)) {
            RValue_SetBool(result, true);
            return;
        }
    }
}

BUILTIN(F_ArrayFindIndex)
{
    RValue_SetReal(result, -1);
    Walk walk;
    if (!walk.Begin("array_find_index", argc, args, false, 2, self, other)) return;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        if (walk.CallTest(k)) {
            RValue_SetReal(result, walk.Position(k));
            return;
        }
    }
}

BUILTIN(F_ArrayFilter)
{
    RValueArray* kept = Array_NewValue(result, 0);
    Walk walk;
    if (!walk.Begin("array_filter", argc, args, false, 2, self, other)) return;
    Array_Resize(kept, walk.Count());
    int32_t count = 0;
    ScopedValue element;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        if (!walk.CallTest(k)) continue;
        walk.ReadElement(k, &element.value);
        Array_StoreElement(kept, count++, &element.value);
    }
    Array_Resize(kept, count);
}

BUILTIN(F_ArrayFilterExt)
{
    RValue_SetReal(result, 0);
    Walk walk;
    if (!walk.Begin("array_filter_ext", argc, args, true, 2, self, other)) return;
    // The kept elements are gathered first and written back after the walk.
    std::vector<ScopedValue> kept(static_cast<size_t>(walk.Count()));
    int32_t count = 0;
    for (int32_t k = 0; k < walk.Count(); ++k)
        if (walk.CallTest(k)) walk.ReadElement(k, &kept[static_cast<size_t>(count++)].value);
    for (int32_t k = 0; k < count; ++k)
        StoreIfInside(walk.Array(), walk.Position(k), &kept[static_cast<size_t>(k)].value);
    RValue_SetReal(result, count);
}

BUILTIN(F_ArrayMap)
{
    RValueArray* mapped = Array_NewValue(result, 0);
    if (argc < 2) {
        Error_Raise("array_map : requires at least 2 arguments");
        return;
    }
    Walk walk;
    if (!walk.Begin("array_map", argc, args, false, 2, self, other)) return;
    Array_Resize(mapped, walk.Count());
    ScopedValue returned;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        walk.Call(k, &returned.value);
        Array_StoreElement(mapped, k, &returned.value);
    }
}

BUILTIN(F_ArrayMapExt)
{
    RValue_SetReal(result, 0);
    Walk walk;
    if (!walk.Begin("array_map_ext", argc, args, true, 2, self, other)) return;
    ScopedValue returned;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        walk.Call(k, &returned.value);
        StoreIfInside(walk.Array(), walk.Position(k), &returned.value);
    }
    RValue_SetReal(result, walk.Count());
}

BUILTIN(F_ArrayCopyWhile)
{
    RValueArray* copied = Array_NewValue(result, 0);
    Walk walk;
    if (!walk.Begin("array_copy_while", argc, args, false, 2, self, other)) return;
    Array_Resize(copied, walk.Count());
    int32_t count = 0;
    ScopedValue element;
    for (int32_t k = 0; k < walk.Count(); ++k) {
        if (!walk.CallTest(k)) break;
        walk.ReadElement(k, &element.value);
        Array_StoreElement(copied, count++, &element.value);
    }
    Array_Resize(copied, count);
}

BUILTIN(F_ArrayReduce)
{
    RValue_SetUndefined(result);
    Walk walk;
    if (!walk.Begin("array_reduce", argc, args, false, 3, self, other, true)) return;
    ScopedValue accumulator;
    int32_t k = 0;
    if (argc >= 3) {
        RValue_Assign(&accumulator.value, &args[2]);
    } else if (walk.Count() == 0) {
        Error_Raise("array_reduce :: called with both empty array and no initial value");
        return;
    } else {
        walk.ReadElement(0, &accumulator.value);
        k = 1;
    }
    ScopedValue returned;
    for (; k < walk.Count(); ++k) {
        walk.Call(k, &returned.value, &accumulator.value);
        RValue_Assign(&accumulator.value, &returned.value);
    }
    RValue_Assign(result, &accumulator.value);
}

BUILTIN(F_ArrayCreateExt)
{
    RValueArray* created = Array_NewValue(result, 0);
    if (argc < 2) return;
    int32_t size = KVGI32(args, 0);
    const RValue* callable = Arg_GetCallable(args, 1, self, other);
    if (callable == nullptr || size <= 0) return;
    ScopedValue function;
    RValue_Copy(&function.value, callable);
    Array_Resize(created, size);
    ScopedValue index;
    ScopedValue returned;
    for (int32_t i = 0; i < size; ++i) {
        RValue_SetReal(&index.value, i);
        Callable_Call(self, other, &returned.value, &function.value, 1, &index.value);
        // The result array is the one made above: a callback cannot reach it.
        Array_StoreElement(created, i, &returned.value);
    }
}

#undef ARRAY_BUILTIN
