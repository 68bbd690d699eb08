#include "runtime/struct_object.h"

#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/property_model.h"

KVObjectBase* Struct_CreatePlain(RValue* out)
{
    KVObjectBase* prototype = Prototype_CreateFunction();
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    object->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    object->m_className = "struct";
    Object_SetDefaultHooks(object);
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
    // The struct is new, so it is in the youngest generation: storing it
    // needs a remembered-set entry only when an older object on top of the
    // root stack is taking it in, never for a local or a result cell.
    RValue_Release(out);
    out->obj = object;
    out->kind = VALUE_OBJECT;
    GC_WriteBarrier(GC_PeekRoot(), object);
    return object;
}
