#include "data/arrays/array_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/maths/random.h"
#include "data/methods/callable_call.h"
#include "runtime/array.h"
#include "runtime/runtime_settings.h"
#include "runtime/value_ops.h"

namespace {

std::vector<ArraySortContext>& Contexts()
{
    static std::vector<ArraySortContext> contexts;
    return contexts;
}

// Element i as the array holds it now; past a shrunken end it reads as
// undefined.
const RValue* ElementNow(RValueArray* array, int32_t i)
{
    static const RValue kUndefined = {{0.0}, 0, VALUE_UNDEFINED};
    return i < array->length ? &array->items[i] : &kUndefined;
}

}  // namespace

void Array_SortElements(RValueArray* array, const ArrayCompare& compare)
{
    if (array == nullptr || array->length < 2) return;
    const int32_t n = array->length;
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::vector<int32_t> scratch(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    // Bottom-up merge sort of positions: every read is bounded by the run
    // limits, whatever the comparison answers.
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t left = 0; left < n; left += 2 * width) {
            int32_t middle = std::min(left + width, n);
            int32_t right = std::min(left + 2 * width, n);
            int32_t i = left;
            int32_t j = middle;
            int32_t out = left;
            while (i < middle && j < right) {
                int32_t a = order[static_cast<size_t>(i)];
                int32_t b = order[static_cast<size_t>(j)];
                // Only a later element that is strictly smaller goes first.
                if (compare(ElementNow(array, b), ElementNow(array, a)) < 0) {
                    scratch[static_cast<size_t>(out++)] = b;
                    ++j;
                } else {
                    scratch[static_cast<size_t>(out++)] = a;
                    ++i;
                }
            }
            while (i < middle) scratch[static_cast<size_t>(out++)] = order[static_cast<size_t>(i++)];
            while (j < right) scratch[static_cast<size_t>(out++)] = order[static_cast<size_t>(j++)];
        }
        order.swap(scratch);
    }
    if (array->length != n) return;
    // The elements move as raw cells: ownership moves with them.
    std::vector<RValue> moved(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) moved[static_cast<size_t>(i)] = array->items[order[static_cast<size_t>(i)]];
    std::memcpy(static_cast<void*>(array->items), moved.data(), static_cast<size_t>(n) * sizeof(RValue));
}

int32_t Array_CompareAscending(const RValue* a, const RValue* b)
{
    int32_t c = RValue_Compare(a, b, g_CompareEpsilon, false);
    return c == COMPARE_UNORDERED ? COMPARE_LESS : c;
}

int32_t Array_CompareDescending(const RValue* a, const RValue* b)
{
    int32_t c = RValue_Compare(a, b, g_CompareEpsilon, false);
    return c == COMPARE_UNORDERED ? COMPARE_GREATER : -c;
}

void ArraySort_PushContext(const RValue* function, CInstance* self, CInstance* other)
{
    ArraySortContext context;
    RValue_InitUndefined(&context.function);
    RValue_Copy(&context.function, function);
    context.self = self;
    context.other = other;
    Contexts().push_back(context);
}

void ArraySort_PopContext()
{
    std::vector<ArraySortContext>& contexts = Contexts();
    if (contexts.empty()) return;
    RValue_Release(&contexts.back().function);
    contexts.pop_back();
}

const ArraySortContext* ArraySort_CurrentContext()
{
    const std::vector<ArraySortContext>& contexts = Contexts();
    return contexts.empty() ? nullptr : &contexts.back();
}

int32_t ArraySort_Depth() { return static_cast<int32_t>(Contexts().size()); }

int32_t ArraySort_CallComparator(const RValue* a, const RValue* b)
{
    const ArraySortContext* context = ArraySort_CurrentContext();
    if (context == nullptr) return 0;
    // A nested sort may grow the stack while this call runs: keep what the
    // call needs in locals.
    RValue function;
    RValue_InitUndefined(&function);
    RValue_Copy(&function, &context->function);
    CInstance* self = context->self;
    CInstance* other = context->other;
    RValue values[2];
    RValue_CopyRef(&values[0], a);
    RValue_CopyRef(&values[1], b);
    RValue returned;
    RValue_InitUndefined(&returned);
    auto release = [&] {
        RValue_Release(&values[0]);
        RValue_Release(&values[1]);
        RValue_Release(&returned);
        RValue_Release(&function);
    };
    try {
        Callable_Call(self, other, &returned, &function, 2, values);
    } catch (...) {
        release();
        throw;
    }
    int32_t order = RValue_ToInt32(&returned);
    release();
    return order;
}

void Array_ShuffleInterval(RValueArray* array, int32_t first, int32_t count)
{
    if (array == nullptr || count <= 0 || first < 0 || first + count > array->length) return;
    RValue* cells = array->items + first;
    for (int64_t k = 0; k < 8 * static_cast<int64_t>(count); ++k) {
        uint32_t i = Random_IntBelow(count);
        uint32_t j = Random_IntBelow(count);
        RValue swap = cells[i];
        cells[i] = cells[j];
        cells[j] = swap;
    }
}
