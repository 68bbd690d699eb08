// The C++ layer that game code is written in. A script, object event or room
// creation code is an ordinary C++ function with the compiled-script
// signature; inside it, these helpers keep the runtime's rules so the code
// can read like the script it is:
//
//   - Script / Event: the running function. Pushes its call-stack frame and
//     pops it on every exit (also by exception), holds self and other, the
//     arguments and the result. Line(n) before each statement keeps error
//     reports pointing at the right line.
//   - Value: an owning script value; the operators are the runtime's value
//     operators, so arithmetic, comparison and string joining behave exactly
//     as scripts expect.
//   - Builtin, Var, Function: name slots. Each is a static object of the
//     file that uses it; RegisterGame hands them to the engine, whose loader
//     resolves them once, before the first frame.
//   - VarRef: a variable of self, of a struct or of the global struct.
//   - With, StoringInto: with-statements, and the object that stores in a
//     scope go into (the write barrier's container), as scopes.
//
// A Value held by C++ code is not a collector root: it keeps its object only
// while the frame runs (the collector steps between frames). Objects that
// must outlive the frame belong in a variable or the root container.
//
// Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/array.h"
#include "runtime/compiled_code.h"
#include "runtime/rvalue.h"
#include "runtime/script_calls.h"
#include "runtime/stack_trace.h"
#include "runtime/value_ops.h"

namespace bsl {

class Context;
class VarRef;

// --- Values ---

class Value {
public:
    Value() { RValue_InitUndefined(&m_value); }
    // Script numbers are reals.
    Value(double number) { RValue_InitReal(&m_value, number); }
    Value(int number) { RValue_InitReal(&m_value, static_cast<double>(number)); }
    // Booleans are spelled Value::Bool; this keeps a stray pointer from
    // turning into one.
    Value(bool) = delete;
    Value(const char* text) { RValue_InitString(&m_value, text); }
    Value(const std::string& text) { RValue_InitString(&m_value, text.c_str()); }
    Value(const Value& other) { RValue_CopyRef(&m_value, &other.m_value); }
    Value(Value&& other) noexcept : m_value(other.m_value) { RValue_InitUndefined(&other.m_value); }
    Value(const VarRef& variable);
    Value& operator=(const Value& other)
    {
        RValue_Assign(&m_value, &other.m_value);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            RValue_Release(&m_value);
            m_value = other.m_value;
            RValue_InitUndefined(&other.m_value);
        }
        return *this;
    }
    ~Value() { RValue_Release(&m_value); }

    static Value Bool(bool b);
    static Value Int32(int32_t n);
    static Value Int64(int64_t n);
    static Value Undefined() { return Value(); }
    // A counted copy of a cell.
    static Value Of(const RValue* cell)
    {
        Value v;
        if (cell) RValue_CopyRef(&v.m_value, cell);
        return v;
    }
    static Value Object(KVObjectBase* object);
    // {} : a new plain struct.
    static Value NewStruct();
    // [a, b, c] : a new array of the items in order.
    static Value NewArray(std::initializer_list<Value> items = {});

    RValue* Raw() { return &m_value; }
    const RValue* Raw() const { return &m_value; }
    uint32_t Kind() const { return RValue_Kind(&m_value); }

    bool IsUndefined() const { return Kind() == VALUE_UNDEFINED; }
    bool IsString() const { return Kind() == VALUE_STRING; }
    bool IsNumber() const;
    bool IsArray() const { return Kind() == VALUE_ARRAY; }
    bool IsStruct() const;
    bool IsMethod() const;

    // Conversions, with the runtime's errors for values that do not convert.
    double Real() const { return RValue_ToReal(&m_value); }
    int32_t Int() const
    {
        // A real in range truncates inline; the rest (and their errors) in
        // the general conversion.
        if (Kind() == VALUE_REAL && m_value.real > -2147483649.0 && m_value.real < 2147483648.0)
            return static_cast<int32_t>(m_value.real);
        return RValue_ToInt32(&m_value);
    }
    int64_t Int64() const { return RValue_ToInt64(&m_value); }
    bool Truthy() const { return RValue_ToBool(&m_value); }
    explicit operator bool() const { return Truthy(); }
    // The string() text of the value.
    std::string Str() const;
    // A string's own text; "" for any other value.
    const char* Text() const { return RValue_TextOrEmpty(&m_value); }
    KVObjectBase* Obj() const { return Kind() == VALUE_OBJECT ? m_value.obj : nullptr; }

    // Arrays: reading an element outside the array is the runtime's index
    // error; writing past the end grows the array.
    int32_t Length() const;
    Value operator[](int32_t index) const
    {
        if (Kind() == VALUE_ARRAY && m_value.arr != nullptr && index >= 0 && index < m_value.arr->length)
            return Of(&m_value.arr->items[index]);
        return ElementGeneral(index);
    }
    void Set(int32_t index, const Value& element)
    {
        if (!Array_WritePlainElement(&m_value, element.Raw(), index)) SetGeneral(index, element);
    }
    void Push(const Value& element);

    // Struct members, by name slot or (slower) by name.
    VarRef Member(const class Var& member) const;
    VarRef Member(const char* name) const;

    // Compound assignments change the value in place.
    Value& operator+=(const Value& right)
    {
        RValue_AddAssign(&m_value, right.Raw());
        return *this;
    }
    Value& operator-=(const Value& right)
    {
        RValue_SubAssign(&m_value, right.Raw());
        return *this;
    }
    Value& operator*=(const Value& right)
    {
        RValue_MulAssign(&m_value, right.Raw());
        return *this;
    }
    Value& operator/=(const Value& right)
    {
        RValue_DivAssign(&m_value, right.Raw());
        return *this;
    }
    Value& operator%=(const Value& right)
    {
        RValue_ModAssign(&m_value, right.Raw());
        return *this;
    }
    Value& operator++()
    {
        RValue_Increment(&m_value);
        return *this;
    }
    Value& operator--()
    {
        RValue_Decrement(&m_value);
        return *this;
    }

private:
    // Every case of operator[] and Set, with the runtime's errors.
    Value ElementGeneral(int32_t index) const;
    void SetGeneral(int32_t index, const Value& element);

    RValue m_value;
};

inline Value operator+(const Value& left, const Value& right)
{
    Value result;
    RValue_Add(result.Raw(), left.Raw(), right.Raw());
    return result;
}
inline Value operator-(const Value& left, const Value& right)
{
    Value result;
    RValue_Sub(result.Raw(), left.Raw(), right.Raw());
    return result;
}
inline Value operator*(const Value& left, const Value& right)
{
    Value result;
    RValue_Mul(result.Raw(), left.Raw(), right.Raw());
    return result;
}
inline Value operator/(const Value& left, const Value& right)
{
    Value result;
    RValue_Div(result.Raw(), left.Raw(), right.Raw());
    return result;
}
inline Value operator%(const Value& left, const Value& right)
{
    Value result;
    RValue_Mod(result.Raw(), left.Raw(), right.Raw());
    return result;
}
inline bool operator==(const Value& left, const Value& right) { return RValue_Equal(left.Raw(), right.Raw()); }
inline bool operator!=(const Value& left, const Value& right) { return RValue_NotEqual(left.Raw(), right.Raw()); }
inline bool operator<(const Value& left, const Value& right) { return RValue_Less(left.Raw(), right.Raw()); }
inline bool operator<=(const Value& left, const Value& right) { return RValue_LessEqual(left.Raw(), right.Raw()); }
inline bool operator>(const Value& left, const Value& right) { return RValue_Greater(left.Raw(), right.Raw()); }
inline bool operator>=(const Value& left, const Value& right) { return RValue_GreaterEqual(left.Raw(), right.Raw()); }

// --- Name slots ---

// A variable name: instance variables, globals and struct members alike.
class Var {
public:
    explicit Var(const char* name);
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    int32_t Id() const { return m_slot.index; }
    const char* Name() const { return m_slot.name; }

private:
    friend const CompiledCodeDescriptor* RegisterGame();
    NameSlot m_slot;
};

// A built-in function, called by its resolved row.
class Builtin {
public:
    explicit Builtin(const char* name);
    Builtin(const Builtin&) = delete;
    Builtin& operator=(const Builtin&) = delete;
    int32_t Index() const { return m_slot.index; }
    const char* Name() const { return m_slot.name; }

    template <typename... A>
    Value operator()(Context& context, A&&... args) const;
    Value Call(Context& context, int32_t argc, RValue** args) const;

private:
    friend const CompiledCodeDescriptor* RegisterGame();
    NameSlot m_slot;
};

// A compiled script function of the game: its row in the compiled-script
// table and the slot through which it names itself as a value.
class Function {
public:
    Function(const char* name, CompiledScriptFunction function);
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;
    const char* Name() const { return m_name; }
    CompiledScriptFunction Native() const { return m_function; }
    // The script index (100000 + n) once resolved.
    int32_t Index() const { return m_selfSlot.index; }
    // A method value of the function, bound to `self` when given.
    Value Method(KVObjectBase* self = nullptr) const;

private:
    friend const CompiledCodeDescriptor* RegisterGame();
    const char* m_name;
    CompiledScriptFunction m_function;
    std::string m_selfName;  // the name with every '@' written "_40_"
    NameSlot m_selfSlot;
};

// An object event or room creation code.
class EventFunction {
public:
    EventFunction(const char* name, CompiledEventFunction function);
    EventFunction(const EventFunction&) = delete;
    EventFunction& operator=(const EventFunction&) = delete;
    const char* Name() const { return m_name; }

private:
    friend const CompiledCodeDescriptor* RegisterGame();
    const char* m_name;
    CompiledEventFunction m_function;
};

// Builds the game's compiled-code descriptor from every Function,
// EventFunction, Builtin and Var defined so far (rows sorted by name, so the
// row numbers do not depend on link order) and registers it with the engine.
// Every slot starts unresolved again. Returns the registered descriptor.
const CompiledCodeDescriptor* RegisterGame();
// The row number RegisterGame gave a function name, -1 when none.
int32_t RowOf(const char* name);

// --- Variables ---

// A variable of an object: an instance's built-in variables and the global
// struct's global built-ins go through their getters and setters (a
// read-only one refuses the write with a runtime error), every other
// variable through the object's members. Writes keep the object on the
// collector's root stack for the write barrier.
class VarRef {
public:
    VarRef(KVObjectBase* owner, int32_t id) : m_owner(owner), m_id(id) {}
    VarRef(const VarRef&) = default;
    Value Get() const;
    operator Value() const { return Get(); }
    VarRef& operator=(const Value& value);
    VarRef& operator=(const VarRef& other) { return *this = other.Get(); }
    // One element of an array variable (of a built-in: its subscript).
    Value operator[](int32_t index) const;
    void Set(int32_t index, const Value& element);

    VarRef& operator+=(const Value& right) { return *this = Get() + right; }
    VarRef& operator-=(const Value& right) { return *this = Get() - right; }
    VarRef& operator*=(const Value& right) { return *this = Get() * right; }
    VarRef& operator/=(const Value& right) { return *this = Get() / right; }

private:
    bool IsBuiltin() const;
    KVObjectBase* m_owner;
    int32_t m_id;
};

// A variable of the global struct.
VarRef Global(const Var& variable);
// A member of any object (a struct, a static struct).
VarRef MemberOf(KVObjectBase* object, const Var& member);
// A static variable of a function's static struct: given its initial value
// the first time it is met, then left alone ("static made = 0").
VarRef StaticVar(KVObjectBase* statics, const Var& variable, const Value& initial);

// --- Scopes ---

// Names the object that values stored during the scope go into: it sits on
// top of the collector's root stack, and the write barrier of every copy in
// the scope records the stored object against it. It does not keep the
// object alive (the root stack is not a set of roots); a variable or the
// root container does that.
class StoringInto {
public:
    explicit StoringInto(KVObjectBase* object);
    ~StoringInto();
    StoringInto(const StoringInto&) = delete;
    StoringInto& operator=(const StoringInto&) = delete;

private:
    int m_uncaught;
};

// The running compiled function: its call-stack frame, self and other.
class Context {
public:
    Context(const char* name, KVObjectBase* self, KVObjectBase* other);
    ~Context() { StackTrace_Pop(&m_frame); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The source line of the statement about to run.
    void Line(int32_t line) { m_frame.line = line; }
    KVObjectBase* Self() const { return m_self; }
    KVObjectBase* Other() const { return m_other; }

    // A variable of self.
    VarRef Var(const class Var& variable) { return VarRef(m_self, variable.Id()); }

    // Calls another compiled script directly.
    template <typename... A>
    Value Call(CompiledScriptFunction function, A&&... args);
    // Calls what a value names (a method, a function index).
    template <typename... A>
    Value CallValue(const Value& callee, A&&... args);
    // new: a struct made by a constructor.
    template <typename... A>
    Value New(const Value& constructor, A&&... args);
    // A string template: "{0}"-style places take the texts of the arguments.
    template <typename... A>
    Value Format(const Value& format, A&&... args);

    // The static struct of a function, named after it.
    KVObjectBase* Statics(const Function& function);

private:
    friend class With;
    StackTraceFrame m_frame;
    KVObjectBase* m_self;
    KVObjectBase* m_other;
};

// An object event or room creation code.
using Event = Context;

// A script function: a Context that also holds the arguments and the result.
// The result is undefined until Return.
class Script : public Context {
public:
    Script(const char* name, KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args);

    int32_t ArgCount() const { return m_argc; }
    // Argument n, undefined past the last.
    Value Arg(int32_t n) const
    {
        if (n < 0 || n >= m_argc || m_args[n] == nullptr) return Value();
        return Value::Of(m_args[n]);
    }
    RValue* Return(const Value& value)
    {
        RValue_Assign(m_result, value.Raw());
        return m_result;
    }
    // A temporary's number or string moves into the result without a counted
    // copy; arrays, objects and undefined take the copy's collector steps.
    RValue* Return(Value&& value)
    {
        const uint32_t kind = value.Kind();
        if (kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_UNDEFINED) return Return(value);
        RValue_Release(m_result);
        *m_result = *value.Raw();
        RValue_InitUndefined(value.Raw());
        return m_result;
    }
    RValue* Return() { return m_result; }
    // The constructor guard: the first statement of a struct constructor.
    void EnterConstructor(const Function& constructor);

private:
    RValue* m_result;
    int32_t m_argc;
    RValue** m_args;
};

// A with-statement: for (bsl::With with(context, target); with.Next();) {...}
// runs the body once per instance the target names, with self the instance
// and other the self before the statement; both are restored afterwards.
class With {
public:
    With(Context& context, const Value& target);
    ~With();
    With(const With&) = delete;
    With& operator=(const With&) = delete;
    bool Next();

private:
    Context& m_context;
    WithBlock m_block;
    int32_t m_count;
    bool m_started = false;
    int m_uncaught;
};

// --- Template bodies ---

namespace detail {
// The argument cells of a call. A Value the caller names is passed as its own
// cell, as the engine passes its cells to compiled code: the callee reads its
// arguments and copies what it keeps, so a counted copy for the call would
// only be released again. Anything else (a number, a text, a temporary) is
// made into a Value held here for the call.
template <size_t N>
struct Arguments {
    std::array<Value, N> owned;
    std::array<RValue*, N> pointers;
    template <typename... A>
    explicit Arguments(A&&... args)
    {
        [[maybe_unused]] size_t i = 0;
        (Put(i++, std::forward<A>(args)), ...);
    }
    template <typename T>
    void Put(size_t i, T&& argument)
    {
        if constexpr (std::is_lvalue_reference_v<T> && std::is_same_v<std::remove_cvref_t<T>, Value>) {
            pointers[i] = const_cast<RValue*>(argument.Raw());
        } else {
            owned[i] = Value(std::forward<T>(argument));
            pointers[i] = owned[i].Raw();
        }
    }
    RValue** Pointers() { return N ? pointers.data() : nullptr; }
};
}  // namespace detail

template <typename... A>
Value Builtin::operator()(Context& context, A&&... args) const
{
    detail::Arguments<sizeof...(A)> arguments(std::forward<A>(args)...);
    return Call(context, static_cast<int32_t>(sizeof...(A)), arguments.Pointers());
}

template <typename... A>
Value Context::Call(CompiledScriptFunction function, A&&... args)
{
    detail::Arguments<sizeof...(A)> arguments(std::forward<A>(args)...);
    Value result;
    function(m_self, m_other, result.Raw(), static_cast<int32_t>(sizeof...(A)), arguments.Pointers());
    return result;
}

template <typename... A>
Value Context::CallValue(const Value& callee, A&&... args)
{
    detail::Arguments<sizeof...(A)> arguments(std::forward<A>(args)...);
    Value result;
    Method_CallValue(m_self, m_other, result.Raw(), static_cast<int32_t>(sizeof...(A)), callee.Raw(),
                     arguments.Pointers());
    return result;
}

template <typename... A>
Value Context::New(const Value& constructor, A&&... args)
{
    detail::Arguments<sizeof...(A)> arguments(std::forward<A>(args)...);
    Value result;
    Struct_Construct(result.Raw(), m_self, m_other, constructor.Raw(), static_cast<int32_t>(sizeof...(A)),
                     arguments.Pointers());
    return result;
}

template <typename... A>
Value Context::Format(const Value& format, A&&... args)
{
    detail::Arguments<sizeof...(A) + 1> arguments(format, std::forward<A>(args)...);
    Value result;
    String_FormatDirect(m_self, m_other, result.Raw(), static_cast<int32_t>(sizeof...(A) + 1),
                        arguments.Pointers());
    return result;
}

}  // namespace bsl
