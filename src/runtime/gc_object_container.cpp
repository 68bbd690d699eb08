#include "runtime/gc_object_container.h"

#include "runtime/gc.h"
#include "runtime/instance.h"

namespace {
GCObjectContainer* s_root = nullptr;
PhysicsReleaseHook s_physicsRelease = nullptr;
}  // namespace

GCObjectContainer::GCObjectContainer() : KVObjectBase(0, VALUE_UNSET)
{
    m_objects = ObjectMap{};
    m_objects.Init(8);
    Register();
    m_kind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer()
{
    m_objects.Release();
    if (s_root == this) s_root = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    if (m_objects.capacity > GC_ScanChunk()) {
        GC_ScanLater(this, GC_SCAN_CONTAINER);
        return true;
    }
    m_objects.ForEach([](const ObjectMapEntry& entry) {
        KVObjectBase::QueueForMark(static_cast<KVObjectBase*>(entry.value), false);
    });
    return true;
}

GCObjectContainer* GCObjectContainer_Root() { return s_root; }

void GCObjectContainer_SetRoot(GCObjectContainer* container) { s_root = container; }

void GCObjectContainer_Add(KVObjectBase* object)
{
    if (s_root == nullptr || object == nullptr) return;
    s_root->m_objects.Insert(object, object);
    GC_ChildrenMoved(s_root);
    GC_WriteBarrier(s_root, object);
}

void GCObjectContainer_Remove(KVObjectBase* object)
{
    if (object == nullptr) return;
    if (object->Kind() == OBJECT_KIND_INSTANCE && s_physicsRelease != nullptr)
        s_physicsRelease(static_cast<CInstance*>(object));
    if (s_root == nullptr) return;
    ObjectMap& map = s_root->m_objects;
    if (!map.Remove(object)) return;
    GC_ChildrenMoved(s_root);
    if (map.count * 4 >= map.capacity) return;
    uint32_t capacity = ObjectMap_ShrunkCapacity(map.count, 8);
    if (capacity < map.capacity) map.Resize(capacity);
}

void GCObjectContainer_SetPhysicsReleaseHook(PhysicsReleaseHook hook) { s_physicsRelease = hook; }
