#include <gtest/gtest.h>

#include "assets/text_lines.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"

namespace {

TEST(TextLinesTest, FreeingReleasesTheChainAndClearsTheList)
{
    TextLineList list{};
    list.text = String_Duplicate("one\ntwo");
    TextLineNode** tail = &list.first;
    for (int i = 0; i < 2; ++i) {
        auto* node = static_cast<TextLineNode*>(MemoryManager_Alloc(sizeof(TextLineNode), __FILE__, __LINE__, true));
        node->start = list.text + 4 * i;
        node->length = 3;
        *tail = node;
        tail = &node->next;
        ++list.count;
    }
    TextLines_Free(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.text, nullptr);
    TextLines_Free(&list);
    TextLines_Free(nullptr);
}

}  // namespace
