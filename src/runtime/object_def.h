// Object definitions: what every instance of an object starts from (sprite,
// mask, depth, flags, physics), the parent chain and the instance lists, in a
// table by object index. This is the least working form until the world
// subsystem loads the definitions from the data file; the names stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/physics_object.h"

class CInstance;

// Object flags.
constexpr uint32_t OBJECT_DEF_SOLID = 0x1;
constexpr uint32_t OBJECT_DEF_VISIBLE = 0x2;
constexpr uint32_t OBJECT_DEF_PERSISTENT = 0x4;
// Takes part in collisions (0x08 and 0x20); 0x20 also marks the object filled
// into the collision tree.
constexpr uint32_t OBJECT_DEF_COLLIDES = 0x08;
constexpr uint32_t OBJECT_DEF_FILLED = 0x20;
constexpr uint32_t OBJECT_DEF_MANAGED = 0x80;

class CObjectDef {
public:
    CObjectDef(int32_t index, const char* name);

    // Puts the instance in the object's own list and at the front of the
    // lists of the object and of every ancestor.
    void AddInstance(CInstance* instance);
    // Takes the instance out of all of those lists.
    void RemoveInstance(CInstance* instance);
    // Whether an ancestor of the object has the index.
    bool HasAncestor(int32_t index) const;
    bool TakesPartInCollisions() const { return (m_flags & (OBJECT_DEF_COLLIDES | OBJECT_DEF_FILLED)) != 0; }
    int32_t InstanceCount() const { return static_cast<int32_t>(m_instances.size()); }
    void MarkFilled() { m_flags |= OBJECT_DEF_FILLED; }

    int32_t m_index;
    std::string m_name;
    int32_t m_spriteIndex = -1;
    int32_t m_maskIndex = -1;
    float m_depth = 0.0f;
    uint32_t m_flags = OBJECT_DEF_VISIBLE;
    CObjectDef* m_pParent = nullptr;
    bool m_usesPhysics = false;
    // The physics shape (kind, points in pixels) and body settings.
    CPhysicsFixture m_physics;
    // Instances of this object and of its descendants, newest first.
    std::vector<CInstance*> m_instances;
    // Instances of this object alone.
    std::vector<CInstance*> m_ownInstances;
};

// Adds (or replaces) the definition of an index; the table owns it.
CObjectDef* Object_Add(int32_t index, const char* name);
// The definition of an index, or null.
CObjectDef* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// Deletes every definition.
void Object_FreeAll();
