// The seam through which with-statements and the "method" built-in see the
// room's instances: the active-instance list, instances by id, each object's
// instance list and the instances whose object or activation change is
// pending. The rooms subsystem plugs its lists in by installing a
// WithInstanceSource at start-up. Instances are handed over as the objects
// they are (self of the with-body). Without a source there is no room: no
// instance list and no instance of any id.
#pragma once

#include <cstdint>
#include <vector>

class KVObjectBase;

class WithInstanceSource {
public:
    // Instance flags a look-up checks.
    static constexpr uint32_t kDestroyed = 0x1;
    static constexpr uint32_t kDeactivated = 0x2;
    static constexpr uint32_t kPlaced = 0x4;  // in the room's active lists
    static constexpr uint32_t kBeingDestroyed = 0x100000;
    // An instance with any of these is gone for every look-up.
    static constexpr uint32_t kGone = kDestroyed | kDeactivated | kBeingDestroyed;

    virtual ~WithInstanceSource() = default;
    // Appends the room's active-instance list, from its first element; false
    // when there is no room list.
    virtual bool ActiveInstances(std::vector<KVObjectBase*>* out) = 0;
    // The instance with that id, or null.
    virtual KVObjectBase* FindById(int32_t id) = 0;
    virtual uint32_t Flags(const KVObjectBase* instance) = 0;
    // Whether the object index has an object definition.
    virtual bool ObjectExists(int32_t objectIndex) = 0;
    // Appends the object's instance list (its instances and its descendants').
    virtual void ObjectInstances(int32_t objectIndex, std::vector<KVObjectBase*>* out) = 0;
    // Appends the instances whose change of object is pending.
    virtual void PendingObjectChanges(std::vector<KVObjectBase*>* out) = 0;
    // Appends the instances whose activation or deactivation is pending.
    virtual void PendingActivations(std::vector<KVObjectBase*>* out) = 0;
    // Whether the instance's object is the object or one of its ancestors'
    // descendants (the object itself or a child of it).
    virtual bool IsInstanceOf(const KVObjectBase* instance, int32_t objectIndex) = 0;
};

// Installs the source (null removes it); the caller keeps it alive.
void WithInstances_Install(WithInstanceSource* source);
WithInstanceSource* WithInstances_Source();

// Whether the instance counts for a look-up: placed in the room's active
// lists and not destroyed, deactivated or being destroyed.
bool WithInstances_IsLive(const KVObjectBase* instance);
// The live instance with that id, or null.
KVObjectBase* WithInstances_FindLive(int32_t id);
