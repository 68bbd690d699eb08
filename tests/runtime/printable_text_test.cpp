#include <gtest/gtest.h>

#include <string>

#include "runtime/printable_text.h"

namespace {

TEST(PrintableTextTest, KeepsPrintableAsciiAndEscapesEveryOtherByte)
{
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"obj_player_Step_0", "obj_player_Step_0"},
        {"", ""},
        {"tab\there", "tab\\x09here"},
        {"\x1b[2J", "\\x1B[2J"},
        {std::string("nul\0in", 6), "nul\\x00in"},
        {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
        {"caf\xc3\xa9", "caf\\xC3\\xA9"},
        {"back\\slash", "back\\\\slash"},
        {"\\x41", "\\\\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Text_Printable(c.bytes), c.shown);
    }
}

}  // namespace
