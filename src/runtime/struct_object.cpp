#include "runtime/struct_object.h"

#include "runtime/gc.h"
#include "runtime/object_base.h"

KVObjectBase* Struct_CreatePlain(RValue* out)
{
    KVObjectBase* prototype = Prototype_SharedStruct();
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "struct";
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
    RValue_SetObject(out, object);
    return object;
}
