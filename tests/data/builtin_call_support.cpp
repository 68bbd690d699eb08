#include "builtin_call_support.h"

#include <unordered_map>

#include "data/json/function_json.h"
#include "data/maths/function_math.h"

namespace brennik::test {

namespace {

struct SavedRow {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

int32_t RowOf(BuiltinFunction function)
{
    for (int32_t i = 0; i < Function_Count(); ++i) {
        BuiltinFunction row = nullptr;
        Function_GetDetails(i, nullptr, &row, nullptr);
        if (row == function) return i;
    }
    return -1;
}

// The counts the data modules register their built-ins with. The function
// table is the only record of them, so the modules register into it once,
// between a copy of the test's own rows and their return.
const std::unordered_map<BuiltinFunction, int32_t>& ModuleCounts()
{
    static const std::unordered_map<BuiltinFunction, int32_t> counts = [] {
        std::vector<SavedRow> saved;
        for (int32_t i = 0; i < Function_Count(); ++i) {
            SavedRow row{};
            Function_GetDetails(i, &row.name, &row.function, &row.count);
            saved.push_back(row);
        }
        Function_Clear();
        Function_Math_Init();
        Function_JSON_Init();
        std::unordered_map<BuiltinFunction, int32_t> found;
        for (int32_t i = 0; i < Function_Count(); ++i) {
            BuiltinFunction function = nullptr;
            int32_t count = -1;
            Function_GetDetails(i, nullptr, &function, &count);
            found.emplace(function, count);
        }
        Function_Clear();
        for (const SavedRow& row : saved) Function_Add(row.name, row.function, row.count, true);
        return found;
    }();
    return counts;
}

}  // namespace

int32_t RegisteredArgumentCount(BuiltinFunction function)
{
    int32_t row = RowOf(function);
    if (row >= 0) {
        int32_t count = -1;
        Function_GetDetails(row, nullptr, nullptr, &count);
        return count;
    }
    auto found = ModuleCounts().find(function);
    if (found != ModuleCounts().end()) return found->second;
    ADD_FAILURE() << "the built-in called is registered by no data module";
    return -1;
}

}  // namespace brennik::test
