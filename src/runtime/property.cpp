#include "runtime/property.h"

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/property_model.h"

namespace {
// The accessor a cell holds, or null.
KVObjectBase* AccessorIn(const RValue* cell)
{
    if (cell == nullptr || RValue_Kind(cell) != VALUE_OBJECT || cell->obj == nullptr) return nullptr;
    return cell->obj->Kind() == OBJECT_KIND_ACCESSOR ? cell->obj : nullptr;
}

void* PointerMember(KVObjectBase* accessor, int32_t id)
{
    const RValue* cell = accessor->FindVariable(id);
    return (cell != nullptr && RValue_Kind(cell) == VALUE_PTR) ? cell->ptr : nullptr;
}

void SetPointerMember(KVObjectBase* accessor, int32_t id, void* pointer)
{
    RValue* cell = accessor->GetOrAddVariable(id);
    RValue_Release(cell);
    cell->ptr = pointer;
    cell->flags = 0;
    cell->kind = VALUE_PTR;
}

// The object the accessor runs on: its owner, else the accessing object.
KVObjectBase* OwnerFor(KVObjectBase* accessor, KVObjectBase* self)
{
    auto* owner = static_cast<KVObjectBase*>(PointerMember(accessor, PROPERTY_MEMBER_OWNER));
    if (owner == nullptr) owner = self;
    if (owner == nullptr) Error_Raise("Dynamically bound property called with NULL self");
    return owner;
}

void InitIndex(RValue* value, int32_t arrayIndex)
{
    value->i64 = arrayIndex;
    value->flags = 0;
    value->kind = VALUE_INT64;
}
}  // namespace

KVObjectBase* Property_Create(KVObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter)
{
    KVObjectBase* accessor = Struct_Alloc(3, VALUE_UNSET, OBJECT_KIND_ACCESSOR);
    accessor->ResetFlags(OBJECT_FLAG_EXTENSIBLE);
    accessor->m_className = "Property";
    accessor->m_prototype = nullptr;
    Object_SetDefaultHooks(accessor);
    SetPointerMember(accessor, PROPERTY_MEMBER_OWNER, owner);
    SetPointerMember(accessor, PROPERTY_MEMBER_GETTER, reinterpret_cast<void*>(getter));
    SetPointerMember(accessor, PROPERTY_MEMBER_SETTER, reinterpret_cast<void*>(setter));
    return accessor;
}

bool Property_IsAccessor(const RValue* cell) { return AccessorIn(cell) != nullptr; }

void Property_ReadCell(RValue* out, const RValue* cell, KVObjectBase* self, int32_t arrayIndex)
{
    KVObjectBase* accessor = AccessorIn(cell);
    if (accessor == nullptr) {
        if (out != cell) RValue_Assign(out, cell);
        return;
    }
    auto getter = reinterpret_cast<CompiledScriptFunction>(PointerMember(accessor, PROPERTY_MEMBER_GETTER));
    if (getter == nullptr) {
        Error_Raise("Unable to get property");
        return;
    }
    KVObjectBase* owner = OwnerFor(accessor, self);
    if (owner == nullptr || owner->Kind() == OBJECT_KIND_NATIVE_PROTOTYPE) return;
    RValue index;
    InitIndex(&index, arrayIndex);
    RValue* args[1] = {&index};
    RValue_SetUndefined(out);
    getter(owner, owner, out, 1, args);
    uint32_t kind = RValue_Kind(out);
    if (kind == VALUE_ARRAY && out->arr) GC_WriteBarrier(GC_PeekRoot(), out->arr->holder);
    else if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && out->obj) GC_WriteBarrier(GC_PeekRoot(), out->obj);
}

void Property_WriteCell(RValue* cell, const RValue* value, KVObjectBase* self, int32_t arrayIndex)
{
    KVObjectBase* accessor = AccessorIn(cell);
    if (accessor == nullptr) {
        if (cell != value) RValue_Assign(cell, value);
        return;
    }
    auto setter = reinterpret_cast<CompiledScriptFunction>(PointerMember(accessor, PROPERTY_MEMBER_SETTER));
    if (setter == nullptr) {
        Error_Raise("Unable to set property");
        return;
    }
    KVObjectBase* owner = OwnerFor(accessor, self);
    if (owner == nullptr) return;
    RValue argument = *value;
    RValue index;
    InitIndex(&index, arrayIndex);
    RValue* args[2] = {&argument, &index};
    RValue scratch;
    RValue_InitUndefined(&scratch);
    setter(owner, owner, &scratch, 1, args);
    RValue_Release(&scratch);
}
