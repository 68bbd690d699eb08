// Method objects: the value a script holds when it refers to a function, with
// the function to run, the self it is bound to and the function's static
// struct.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"
#include "runtime/object_base.h"

// The native form of a compiled script function, struct constructor or
// method: self, other, the result cell, the argument count and pointers to
// the arguments; it returns the result cell.
using CompiledScriptFunction = RValue* (*)(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                           RValue** args);

// The instance-of hook of "Function" objects: 1 when the value is an
// instance of the function, 0 when not, 2 when the function cannot tell.
using InstanceOfHook = int32_t (*)(KVObjectBase* function, const RValue* value);

class CScriptRef : public KVObjectBase {
public:
    CScriptRef(uint32_t indexedCount, uint32_t defaultMemberKind);
    ~CScriptRef() override;

    void* m_bytecodeFunction = nullptr;  // the script record of a bytecode function
    BuiltinFunction m_builtinFunction = nullptr;
    int32_t m_builtinArgumentCount = -1;  // the built-in's registered count, which calls pad to
    CompiledScriptFunction m_compiledFunction = nullptr;
    RValue m_scope;      // enclosing scope object, unset when none
    RValue m_boundSelf;  // the object the method is bound to, unset when unbound
    KVObjectBase* m_staticStruct = nullptr;
    int32_t m_extensionIndex = -1;
    // "Function" objects: what instanceof and "@@new@@" ask (null: none).
    InstanceOfHook m_instanceOfHook = nullptr;
    BuiltinFunction m_constructHook = nullptr;
};

// Whether a value can be called: a method, or a number naming a built-in, an
// existing script (100000 + n) or an extension function (500000 + n).
bool Method_IsCallable(const RValue* value);

// Calls a method value with the object as self (and as other): a method bound
// to an object runs on that object instead. Returns 1 without doing anything
// when the value is no method, else Method_Invoke's result.
int32_t Method_CallAsSelf(KVObjectBase* self, RValue* result, const RValue* method, int32_t argc, RValue* args);
