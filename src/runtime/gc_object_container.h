// The root container: the one collectable object, made while the data file
// loads, in which engine code keeps alive the objects that only engine
// structures reference.
#pragma once

#include "runtime/object_base.h"
#include "runtime/variable_map.h"

class CInstance;

class GCObjectContainer : public KVObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;
    bool Mark(uint32_t* bitmap, int32_t slotCount) override;

    ObjectMap m_objects;  // object -> itself
};

// The root container, or null before loading and after shut-down.
GCObjectContainer* GCObjectContainer_Root();
void GCObjectContainer_SetRoot(GCObjectContainer* container);
// Keeps the object alive / lets it go; nothing happens without a root container.
void GCObjectContainer_Add(KVObjectBase* object);
void GCObjectContainer_Remove(KVObjectBase* object);

// Releases an instance's physics body when the instance leaves the container.
using PhysicsReleaseHook = void (*)(CInstance* instance);
void GCObjectContainer_SetPhysicsReleaseHook(PhysicsReleaseHook hook);
