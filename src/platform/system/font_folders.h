// The folders the system keeps its fonts in, as fontconfig lists them (each
// with its subfolders, since fontconfig scans those too). Read once.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& Platform_FontDirectories();
