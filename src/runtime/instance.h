// The instance record: one instance of an object in the running room.
//
// Only what the object model and the collector need so far: the id, the
// registration as a collectable object and the class name.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"

class CInstance : public KVObjectBase {
public:
    explicit CInstance(int32_t id) : KVObjectBase(0, VALUE_UNSET), m_id(id)
    {
        Register();
        m_kind = OBJECT_KIND_INSTANCE;
        m_className = "[[Instance]]";
    }

    int32_t m_id;
};
