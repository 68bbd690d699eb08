#include "runtime/object_base.h"

#include "runtime/instance.h"

int32_t Object_InstanceId(const KVObjectBase* instance)
{
    return static_cast<const CInstance*>(instance)->m_id;
}

bool Object_CallToString(KVObjectBase* /*object*/, RValue* /*result*/)
{
    // Objects have no members to look up until variable maps exist.
    return false;
}
