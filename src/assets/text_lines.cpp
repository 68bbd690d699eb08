#include "assets/text_lines.h"

#include "runtime/memory_manager.h"

void TextLines_Free(TextLineList* list)
{
    if (list == nullptr) return;
    TextLineNode* node = list->first;
    while (node != nullptr) {
        TextLineNode* next = node->next;
        MemoryManager_Free(node);
        node = next;
    }
    list->first = nullptr;
    list->count = 0;
    MemoryManager_Free(list->text);
    list->text = nullptr;
    MemoryManager_Free(list->codes);
    list->codes = nullptr;
}
