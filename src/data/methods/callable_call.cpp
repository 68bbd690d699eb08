#include "data/methods/callable_call.h"

#include <cstddef>
#include <vector>

#include "runtime/instance.h"
#include "runtime/script_calls.h"

void Callable_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callable, int32_t argc,
                   RValue* args)
{
    // The callbacks of the built-ins take at most three arguments; longer
    // lists (method_call) go to the heap.
    constexpr int32_t kInline = 4;
    RValue* inlinePointers[kInline];
    std::vector<RValue*> heapPointers;
    RValue** pointers = inlinePointers;
    if (argc > kInline) {
        heapPointers.resize(static_cast<size_t>(argc));
        pointers = heapPointers.data();
    }
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
    Method_CallValue(self, other, result, argc < 0 ? 0 : argc, callable, pointers);
}
