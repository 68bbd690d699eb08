// The instance record: one instance of an object in the running room.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"

class CInstance : public KVObjectBase {
public:
    explicit CInstance(int32_t id) : KVObjectBase(OBJECT_KIND_INSTANCE), m_id(id) {}

    int32_t m_id;
};
