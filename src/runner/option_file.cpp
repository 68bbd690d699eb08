#include "runner/option_file.h"

#include "runner/command_line.h"

bool OptionFile_ReadBool(const std::string& value)
{
    if (value == "True") return true;
    if (value == "False") return false;
    return Runner_ParseLeadingInt(value.c_str()) != 0;
}
