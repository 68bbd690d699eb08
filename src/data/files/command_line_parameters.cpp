#include "data/files/command_line_parameters.h"

namespace {
std::vector<std::string>& Parameters()
{
    static std::vector<std::string> parameters;
    return parameters;
}
}  // namespace

void Parameter_SetList(const std::vector<std::string>& parameters) { Parameters() = parameters; }

void Parameter_SetList(int count, const char* const* parameters)
{
    std::vector<std::string> list;
    for (int i = 0; i < count && parameters != nullptr; ++i)
        if (parameters[i] != nullptr) list.emplace_back(parameters[i]);
    Parameters() = std::move(list);
}

int32_t Parameter_Count() { return static_cast<int32_t>(Parameters().size()); }

bool Parameter_Get(int32_t index, std::string* out)
{
    out->clear();
    if (index < 0 || index >= Parameter_Count()) return false;
    *out = Parameters()[static_cast<size_t>(index)];
    return true;
}
