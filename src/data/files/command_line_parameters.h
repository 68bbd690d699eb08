// The command-line parameters as scripts see them (parameter_count,
// parameter_string): the list the runner splits from its command line at
// start, the program's own path first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Replaces the list (the runner calls it once at start).
void Parameter_SetList(const std::vector<std::string>& parameters);
void Parameter_SetList(int count, const char* const* parameters);
int32_t Parameter_Count();
// The parameter of that number (from 0); false when there is none.
bool Parameter_Get(int32_t index, std::string* out);
