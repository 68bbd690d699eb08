// The lifecycle table as the restart loop drives it: start-up, the end of a
// game and the reset between games, over rows that record what ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/lifecycle.h"

namespace {

std::vector<std::string> s_calls;

template <char Row, char Step>
void Note()
{
    s_calls.push_back(std::string{Row, Step});
}

// Row a has every step, b no install and no reset, c no free, d nothing.
const SubsystemTable kTable = {
    {.name = "a", .install = &Note<'a', 'I'>, .init = &Note<'a', 'i'>, .reset = &Note<'a', 'r'>, .free = &Note<'a', 'f'>},
    {.name = "b", .init = &Note<'b', 'i'>, .free = &Note<'b', 'f'>},
    {.name = "c", .install = &Note<'c', 'I'>, .init = &Note<'c', 'i'>, .reset = &Note<'c', 'r'>},
    {.name = "d"},
    {.name = "e", .install = &Note<'e', 'I'>, .reset = &Note<'e', 'r'>, .free = &Note<'e', 'f'>},
};

using Calls = std::vector<std::string>;

TEST(Lifecycle, TwoCyclesInstallAndInitInOrderFreeInReverseAndResetEachRowOnce)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        s_calls.clear();
        Lifecycle_Start(kTable);
        // Every seam is in place before the first init runs.
        EXPECT_EQ(s_calls, (Calls{"aI", "cI", "eI", "ai", "bi", "ci"}));
        s_calls.clear();
        Lifecycle_Free(kTable);
        EXPECT_EQ(s_calls, (Calls{"ef", "bf", "af"})) << "reverse order of the table";
        s_calls.clear();
        Lifecycle_Reset(kTable);
        EXPECT_EQ(s_calls, (Calls{"ar", "cr", "er"})) << "once each, in table order";
    }
}

}  // namespace
