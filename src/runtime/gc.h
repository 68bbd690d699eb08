// The collector's interface to the value routines: the write barrier, the root
// stack that compiled code pushes objects on while it fills them, and the
// generation notice given when a cell stops referring to an object.
#pragma once

class KVObjectBase;

void GC_WriteBarrier(KVObjectBase* container, KVObjectBase* stored);
void GC_TouchGeneration(KVObjectBase* object);
void GC_PushRoot(KVObjectBase* object);
void GC_PopRoot();
// The object at the top of the root stack, or null when it is empty.
KVObjectBase* GC_PeekRoot();
// The global object, the container of last resort for write barriers.
KVObjectBase* GC_GlobalObject();
