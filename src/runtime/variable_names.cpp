#include "runtime/variable_names.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/builtin_variables.h"

namespace {
struct NameTable {
    std::unordered_map<std::string, int32_t> ids;
    std::vector<std::string> names;  // by id - VARIABLE_NAMED_BASE
};

NameTable& Names()
{
    static NameTable table;
    return table;
}
}  // namespace

int32_t Variable_FindOrAddSlot(const char* name)
{
    if (name == nullptr) return -1;
    NameTable& table = Names();
    auto found = table.ids.find(name);
    if (found != table.ids.end()) return found->second;
    auto id = static_cast<int32_t>(VARIABLE_NAMED_BASE + table.names.size());
    table.names.emplace_back(name);
    table.ids.emplace(name, id);
    return id;
}

int32_t Variable_FindRunTimeSlot(const char* name)
{
    if (name == nullptr) return -1;
    NameTable& table = Names();
    auto found = table.ids.find(name);
    return found == table.ids.end() ? -1 : found->second;
}

int32_t Variable_FindSlot(const char* name)
{
    int32_t id = Variable_FindRunTimeSlot(name);
    return id >= 0 ? id : Variable_BuiltIn_Find(name);
}

const char* Variable_GetName(int32_t id)
{
    NameTable& table = Names();
    int64_t index = static_cast<int64_t>(id) - VARIABLE_NAMED_BASE;
    if (index < 0 || index >= static_cast<int64_t>(table.names.size())) return "<unknown variable>";
    return table.names[static_cast<size_t>(index)].c_str();
}
