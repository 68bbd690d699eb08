#include "runtime/script_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"
#include "runtime/value_ops.h"
#include "runtime/value_text.h"
#include "runtime/variable_names.h"

namespace bsl {

namespace {

// Everything the game's files define, in the order their statics were made.
struct Registry {
    std::vector<Var*> variables;
    std::vector<Builtin*> builtins;
    std::vector<Function*> functions;
    std::vector<EventFunction*> events;
};

Registry& Defined()
{
    static Registry registry;
    return registry;
}

// What RegisterGame handed to the engine.
struct Built {
    std::vector<NameSlot*> variableSlots;
    std::vector<NameSlot*> functionSlots;
    std::vector<CompiledScriptRow> rows;
    CompiledCodeDescriptor descriptor = {};
};

Built& Game()
{
    static Built built;
    return built;
}

// The game's current-frame pointer, whose address the descriptor hands over.
StackTraceFrame* s_currentFrame = nullptr;

bool ByName(const NameSlot* a, const NameSlot* b) { return std::strcmp(a->name, b->name) < 0; }

}  // namespace

// --- Value ---

Value::Value(const VarRef& variable) : Value(variable.Get()) {}

Value Value::Bool(bool b)
{
    Value v;
    RValue_SetBool(v.Raw(), b ? 1 : 0);
    return v;
}

Value Value::Int32(int32_t n)
{
    Value v;
    RValue_SetInt32(v.Raw(), n);
    return v;
}

Value Value::Int64(int64_t n)
{
    Value v;
    RValue_SetInt64(v.Raw(), n);
    return v;
}

Value Value::Object(KVObjectBase* object)
{
    Value v;
    RValue_SetObject(v.Raw(), object);
    return v;
}

Value Value::NewStruct()
{
    Value v;
    Struct_CreatePlain(v.Raw());
    return v;
}

Value Value::NewArray(std::initializer_list<Value> items)
{
    Value v;
    RValue_SetNewArray(v.Raw());
    for (const Value& item : items) Array_Push(v.Raw(), item.Raw());
    return v;
}

bool Value::IsNumber() const
{
    uint32_t kind = Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

bool Value::IsStruct() const
{
    return Kind() == VALUE_OBJECT && m_value.obj != nullptr && m_value.obj->Kind() != OBJECT_KIND_METHOD;
}

bool Value::IsMethod() const
{
    return Kind() == VALUE_OBJECT && m_value.obj != nullptr && m_value.obj->Kind() == OBJECT_KIND_METHOD;
}

std::string Value::Str() const { return RValue_ToDisplayText(&m_value); }

int32_t Value::Length() const
{
    return Kind() == VALUE_ARRAY && m_value.arr != nullptr ? m_value.arr->length : 0;
}

Value Value::ElementGeneral(int32_t index) const
{
    RValue* element = Array_CheckIndex(const_cast<RValue*>(&m_value), index);
    if (element == nullptr || element == &m_value) return Value();
    return Of(element);
}

void Value::SetGeneral(int32_t index, const Value& element)
{
    Variable_AssignIndexed(&m_value, element.Raw(), nullptr, index);
}

void Value::Push(const Value& element) { Array_Push(&m_value, element.Raw()); }

VarRef Value::Member(const class Var& member) const { return VarRef(Obj(), member.Id()); }

VarRef Value::Member(const char* name) const { return VarRef(Obj(), Variable_FindOrAddSlot(name)); }

// --- Name slots ---

Var::Var(const char* name) : m_slot{name, -1} { Defined().variables.push_back(this); }

Builtin::Builtin(const char* name) : m_slot{name, 0} { Defined().builtins.push_back(this); }

Value Builtin::Call(Context& context, int32_t argc, RValue** args) const
{
    Value result;
    // Built-ins take self as an instance; those that need one check its kind.
    Function_CallBuiltinNamed(reinterpret_cast<CInstance*>(context.Self()),
                              reinterpret_cast<CInstance*>(context.Other()), result.Raw(), argc, m_slot.index, args,
                              m_slot.name);
    return result;
}

Function::Function(const char* name, CompiledScriptFunction function)
    : m_name(name), m_function(function), m_selfName(name ? name : ""), m_selfSlot{nullptr, -1}
{
    for (size_t at = m_selfName.find('@'); at != std::string::npos; at = m_selfName.find('@', at + 4))
        m_selfName.replace(at, 1, "_40_");
    m_selfSlot.name = m_selfName.c_str();
    Defined().functions.push_back(this);
}

Value Function::Method(KVObjectBase* self) const
{
    Value v;
    Method_Create(v.Raw(), m_function, self);
    return v;
}

EventFunction::EventFunction(const char* name, CompiledEventFunction function) : m_name(name), m_function(function)
{
    Defined().events.push_back(this);
}

const CompiledCodeDescriptor* RegisterGame()
{
    Registry& defined = Defined();
    Built& game = Game();

    game.variableSlots.clear();
    for (Var* variable : defined.variables) {
        variable->m_slot.index = -1;
        game.variableSlots.push_back(&variable->m_slot);
    }
    std::stable_sort(game.variableSlots.begin(), game.variableSlots.end(), ByName);
    auto preRegistered = static_cast<int32_t>(game.variableSlots.size());
    game.variableSlots.push_back(nullptr);

    game.functionSlots.clear();
    for (Builtin* builtin : defined.builtins) {
        builtin->m_slot.index = 0;
        game.functionSlots.push_back(&builtin->m_slot);
    }
    game.functionSlots.push_back(nullptr);

    game.rows.clear();
    for (Function* function : defined.functions)
        game.rows.push_back(CompiledScriptRow{function->m_name, CompiledFunction(function->m_function),
                                              &function->m_selfSlot});
    for (EventFunction* event : defined.events)
        game.rows.push_back(CompiledScriptRow{event->m_name, CompiledFunction(event->m_function), nullptr});
    std::stable_sort(game.rows.begin(), game.rows.end(), [](const CompiledScriptRow& a, const CompiledScriptRow& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    // A function defined twice would make its name ambiguous: the first
    // definition stays.
    auto duplicate = [](const CompiledScriptRow& a, const CompiledScriptRow& b) {
        if (std::strcmp(a.name, b.name) != 0) return false;
        g_pErrorConsole->Output("compiled function %s is defined twice; the second definition is ignored\n", b.name);
        return true;
    };
    game.rows.erase(std::unique(game.rows.begin(), game.rows.end(), duplicate), game.rows.end());
    for (size_t row = 0; row < game.rows.size(); ++row)
        if (game.rows[row].selfSlot)
            game.rows[row].selfSlot->index = FUNCTION_INDEX_SCRIPT_BASE + static_cast<int32_t>(row);

    CompiledCodeDescriptor& d = game.descriptor;
    d = CompiledCodeDescriptor{};
    d.preRegisterCount = preRegistered;
    d.variableIdCapacity = preRegistered;
    d.compiledScriptCount = static_cast<int32_t>(game.rows.size());
    d.variableSlots = game.variableSlots.data();
    d.functionSlots = game.functionSlots.data();
    d.scripts = game.rows.data();
    d.currentFrameAnchor = &s_currentFrame;
    Code_RegisterCompiled(&d);
    return &d;
}

int32_t RowOf(const char* name)
{
    if (name == nullptr) return -1;
    const std::vector<CompiledScriptRow>& rows = Game().rows;
    for (size_t row = 0; row < rows.size(); ++row)
        if (std::strcmp(rows[row].name, name) == 0) return static_cast<int32_t>(row);
    return -1;
}

// --- Variables ---

bool VarRef::IsBuiltin() const
{
    if (m_id < 0 || m_id >= BUILTIN_VARIABLE_ID_LIMIT || m_owner == nullptr) return false;
    if (m_owner->Kind() == OBJECT_KIND_INSTANCE) return true;
    // On the global struct an instance variable's id names an ordinary
    // member, as on any struct.
    return m_owner == GC_GlobalObject() && m_id >= Variable_BuiltIn_GlobalBoundary();
}

namespace {
// Writes a built-in; on an instance a read-only row is a runtime error.
void SetBuiltin(KVObjectBase* owner, int32_t id, int32_t index, const RValue* value)
{
    auto* self = reinterpret_cast<CInstance*>(owner);
    if (owner->Kind() == OBJECT_KIND_INSTANCE && Variable_BuiltIn_IsInstanceVariable(id))
        Variable_BuiltIn_SetOnInstance(self, id, index, const_cast<RValue*>(value));
    else
        Variable_BuiltIn_Set(self, id, index, const_cast<RValue*>(value));
}
}  // namespace

Value VarRef::Get() const
{
    Value value;
    if (m_owner == nullptr || m_id < 0) {
        Error_Raise("unable to read variable %s: no object", Variable_GetName(m_id));
        return value;
    }
    if (IsBuiltin()) {
        Variable_BuiltIn_Get(reinterpret_cast<CInstance*>(m_owner), m_id, ARRAY_INDEX_NONE, value.Raw());
        return value;
    }
    RValue_Copy(value.Raw(), m_owner->LookupVariable(m_id));
    return value;
}

Value VarRef::operator[](int32_t index) const
{
    if (!IsBuiltin()) return Get()[index];
    Value value;
    Variable_BuiltIn_Get(reinterpret_cast<CInstance*>(m_owner), m_id, index, value.Raw());
    return value;
}

VarRef& VarRef::operator=(const Value& value)
{
    // The whole variable: built-ins and plain cells alike take "no index".
    static_assert(ARRAY_INDEX_NONE == ARRAY_NO_INDEX);
    Set(ARRAY_NO_INDEX, value);
    return *this;
}

void VarRef::Set(int32_t index, const Value& element)
{
    if (m_owner == nullptr || m_id < 0) {
        Error_Raise("unable to set variable %s: no object", Variable_GetName(m_id));
        return;
    }
    if (IsBuiltin()) {
        SetBuiltin(m_owner, m_id, index, element.Raw());
        return;
    }
    StoringInto target(m_owner);
    Variable_AssignIndexed(m_owner->OwnVariable(m_id), element.Raw(), m_owner, index);
}

VarRef Global(const Var& variable) { return VarRef(GC_GlobalObject(), variable.Id()); }

VarRef MemberOf(KVObjectBase* object, const Var& member) { return VarRef(object, member.Id()); }

VarRef StaticVar(KVObjectBase* statics, const Var& variable, const Value& initial)
{
    VarRef ref(statics, variable.Id());
    if (statics != nullptr && statics->FindVariable(variable.Id()) == nullptr) ref = initial;
    return ref;
}

// --- Scopes ---

StoringInto::StoringInto(KVObjectBase* object) : m_uncaught(std::uncaught_exceptions()) { GC_PushRoot(object); }

StoringInto::~StoringInto()
{
    if (std::uncaught_exceptions() > m_uncaught) GC_PopRootGuard();
    else GC_PopRoots(1);
}

Context::Context(const char* name, KVObjectBase* self, KVObjectBase* other) : m_self(self), m_other(other)
{
    StackTrace_Push(&m_frame, name, 0);
}

KVObjectBase* Context::Statics(const Function& function)
{
    KVObjectBase* statics = Script_GetStatic(function.Index());
    Struct_SetClassName(statics, function.Name());
    return statics;
}

Script::Script(const char* name, KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
               RValue** args)
    : Context(name, self, other), m_result(result), m_argc(args ? argc : 0), m_args(args)
{
    RValue_Release(m_result);
    RValue_InitUndefined(m_result);
}

void Script::EnterConstructor(const Function& constructor)
{
    KVObjectBase* statics = Statics(constructor);
    Struct_SetClassName(Self(), constructor.Name());
    Constructor_Enter(Self(), statics);
}

With::With(Context& context, const Value& target) : m_context(context), m_uncaught(std::uncaught_exceptions())
{
    m_count = With_Begin(&m_block, &context.m_self, &context.m_other, target.Raw());
}

With::~With()
{
    if (std::uncaught_exceptions() > m_uncaught) {
        // Leaving by exception: the array goes; self and other go back too,
        // so a caller that catches sees the function as it was.
        With_Free(&m_block);
        m_context.m_self = m_block.savedSelf;
        m_context.m_other = m_block.savedOther;
        return;
    }
    With_End(&m_block, &m_context.m_self, &m_context.m_other);
}

bool With::Next()
{
    if (!m_started) {
        m_started = true;
        return m_count > 0;
    }
    return With_Next(&m_block, &m_context.m_self);
}

}  // namespace bsl
