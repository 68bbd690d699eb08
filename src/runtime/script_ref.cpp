#include "runtime/script_ref.h"

#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/script_calls.h"
#include "runtime/script_lookup.h"

CScriptRef::CScriptRef(uint32_t indexedCount, uint32_t defaultMemberKind)
    : KVObjectBase(indexedCount, defaultMemberKind)
{
    RValue_InitUnset(&m_scope);
    m_scope.flags = 0;
    RValue_InitUnset(&m_boundSelf);
    m_boundSelf.flags = 0;
    m_kind = OBJECT_KIND_METHOD;
    m_prototype = Prototype_SharedMethod();
    Register();
    GC_WriteBarrier(this, m_prototype);
}

// The stored values only refer to objects, which the collector owns.
CScriptRef::~CScriptRef() = default;

bool Method_IsCallable(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_OBJECT:
        return value->obj != nullptr && value->obj->Kind() == OBJECT_KIND_METHOD;
    case VALUE_REF:
        if (Ref_TypeCode(value) != REFTYPE_SCRIPT) return false;
        break;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        break;
    default:
        return false;
    }
    int32_t index = RValue_ToInt32(value);
    if (index >= 0 && index < Function_Count()) return true;
    if (index >= FUNCTION_INDEX_EXTENSION_BASE + 1)
        return Extension_GetFunctionName(index - FUNCTION_INDEX_EXTENSION_BASE) != nullptr;
    if (index >= FUNCTION_INDEX_SCRIPT_BASE) return Script_Exists(index);
    return false;
}

int32_t Method_CallAsSelf(KVObjectBase* self, RValue* result, const RValue* method, int32_t argc, RValue* args)
{
    if (method == nullptr || RValue_Kind(method) != VALUE_OBJECT || method->obj == nullptr ||
        method->obj->Kind() != OBJECT_KIND_METHOD)
        return 1;
    auto* ref = static_cast<CScriptRef*>(method->obj);
    KVObjectBase* target = self;
    if (RValue_Kind(&ref->m_boundSelf) == VALUE_OBJECT && ref->m_boundSelf.obj != nullptr)
        target = ref->m_boundSelf.obj;
    return Method_Invoke(target, self, result, ref, argc < 0 ? 0 : argc, args);
}
