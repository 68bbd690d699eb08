#include "runtime/gc.h"

#include <vector>

namespace {
std::vector<KVObjectBase*>& RootStack()
{
    static std::vector<KVObjectBase*> stack;
    return stack;
}
}  // namespace

void GC_WriteBarrier(KVObjectBase* /*container*/, KVObjectBase* /*stored*/) {}
void GC_TouchGeneration(KVObjectBase* /*object*/) {}
void GC_PushRoot(KVObjectBase* object) { RootStack().push_back(object); }
void GC_PopRoot()
{
    if (!RootStack().empty()) RootStack().pop_back();
}
KVObjectBase* GC_PeekRoot() { return RootStack().empty() ? nullptr : RootStack().back(); }
KVObjectBase* GC_GlobalObject() { return nullptr; }
