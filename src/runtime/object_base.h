// The base of every collectable object: structs, instances, methods, array
// holders and engine proxies.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_PROPERTY_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY_HOLDER = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_NATIVE_PROTOTYPE = 29,
};

class KVObjectBase {
public:
    explicit KVObjectBase(ObjectKind kind) : m_kind(kind) {}
    virtual ~KVObjectBase() = default;
    KVObjectBase(const KVObjectBase&) = delete;
    KVObjectBase& operator=(const KVObjectBase&) = delete;

    ObjectKind Kind() const { return m_kind; }

protected:
    ObjectKind m_kind;
};

// An instance's id, for the integer and real conversions of object values.
int32_t Object_InstanceId(const KVObjectBase* instance);

// Reads the object's "toString" member and, when it is callable, calls it
// with the object as self. False when there is nothing to call.
bool Object_CallToString(KVObjectBase* object, RValue* result);
