// Bytes that came from outside (a data file, a saved game) shown in an error
// text or a log line: a corrupt name must not put control codes, a terminal's
// escape sequences or broken UTF-8 into the output.
#pragma once

#include <string>
#include <string_view>

// The bytes with printable ASCII kept as it is, a backslash doubled and every
// other byte written "\xNN" (two upper-case hexadecimal digits), so the text
// reads back to exactly the bytes.
std::string Text_Printable(std::string_view bytes);
