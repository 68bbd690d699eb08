// Values of the option file "options.ini" beside the data file (parsed as
// every INI is; the start-up applies the keys it knows).
#pragma once

#include <string>

// A boolean value: "True" true, "False" false, otherwise whether the leading
// integer (optional sign and digits, 0 when none) is not 0.
bool OptionFile_ReadBool(const std::string& value);
