#include "runtime/weak_ref.h"

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/property.h"
#include "runtime/variable_names.h"

namespace {
// The "ref" getter: the target while it lives, else undefined.
RValue* ReadTarget(KVObjectBase* self, KVObjectBase* /*other*/, RValue* result, int32_t argc, RValue** args)
{
    if (argc > 0 && args != nullptr && args[0] != nullptr && RValue_ToInt64(args[0]) != PROPERTY_NO_INDEX) {
        Error_Raise("trying to index a property which is not an array");
        return result;
    }
    auto* weakRef = dynamic_cast<CWeakRef*>(self);
    RValue_Release(result);
    KVObjectBase* target = weakRef != nullptr ? weakRef->Target() : nullptr;
    if (target != nullptr) {
        RValue_InitObject(result, target);
        result->flags = 0;
    } else {
        RValue_InitUndefined(result);
    }
    return result;
}
}  // namespace

CWeakRef::CWeakRef() : KVObjectBase(0, VALUE_UNSET)
{
    Register();
    m_kind = OBJECT_KIND_WEAKREF;
    Struct_InitObjectPrototype(this);
    m_className = "WeakRef";
    KVObjectBase* accessor = Property_Create(this, ReadTarget, nullptr);
    if (IsExtensible()) Struct_SetObjectById(this, Variable_FindOrAddSlot("ref"), accessor, 0);
}

CWeakRef::~CWeakRef()
{
    if (m_target != nullptr) m_target->RemoveWeakRef(this);
    m_target = nullptr;
}

void CWeakRef::ClearWeakRefs()
{
    if (m_target != nullptr) m_target->RemoveWeakRef(this);
    m_target = nullptr;
    KVObjectBase::ClearWeakRefs();
}

void CWeakRef::SetTarget(KVObjectBase* target)
{
    if (m_target == target) return;
    if (m_target != nullptr) m_target->RemoveWeakRef(this);
    m_target = target;
    AddWeakRef(target, this);
}

KVObjectBase* CWeakRef::Target() const
{
    return (m_target != nullptr && !GC_AwaitingSweep(m_target)) ? m_target : nullptr;
}
