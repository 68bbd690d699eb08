#include "world/layers/layers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <unordered_set>

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "world/instance_lists.h"
#include "world/instance_operations.h"
#include "world/object_def.h"
#include "world/layers/layer_sequences.h"
#include "world/layers/tile_data.h"

namespace {

// --- Pools ---

// A free list of reset records of one kind; it grows in batches that double
// and never gives records back while the game runs.
template <typename T>
class Pool {
public:
    explicit Pool(int32_t firstBatch) : m_first(firstBatch), m_batch(firstBatch) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    T* Take()
    {
        if (m_free.empty()) {
            for (int32_t i = 0; i < m_batch; ++i) {
                T* record = new T();
                m_all.insert(record);
                m_free.push_back(record);
            }
            m_batch *= 2;
        }
        m_closed = false;
        T* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    void Give(T* record)
    {
        if (m_closed) {
            m_all.erase(record);
            delete record;
            return;
        }
        record->~T();
        new (record) T();
        m_free.push_back(record);
    }
    int32_t FreeCount() const { return static_cast<int32_t>(m_free.size()); }
    // Frees the pooled records; records still in use are freed as they
    // come back.
    void Close()
    {
        for (T* record : m_free) {
            m_all.erase(record);
            delete record;
        }
        m_free.clear();
        m_closed = true;
        m_batch = m_first;
    }

private:
    int32_t m_first;
    int32_t m_batch;
    bool m_closed = false;
    std::unordered_set<T*> m_all;
    std::vector<T*> m_free;
};

struct Pools {
    Pool<CLayer> layers{32};
    Pool<CLayerBackgroundElement> backgrounds{32};
    Pool<CLayerInstanceElement> instances{256};
    Pool<CLayerSpriteElement> sprites{64};
    Pool<CLayerTilemapElement> tilemaps{32};
    Pool<CLayerParticleElement> particles{32};
    Pool<CLayerTileElement> tiles{1024};
    Pool<CLayerSequenceElement> sequences{32};
    Pool<CLayerTextElement> texts{32};
};

Pools* s_pools = nullptr;
int32_t s_layerCounter = 0;
int32_t s_idFloor = 0;
int32_t s_elementCounter = 0;
uint32_t s_globalTileMask = TileData::kDefaultMask;
std::vector<CLayer*> s_parked;
std::unordered_set<CLayerElement*> s_pendingRemoval;
CInstance* s_scriptInstance = nullptr;
constexpr int32_t kScriptInstanceRoot = 0;

Pools& ThePools()
{
    if (s_pools == nullptr) {
        s_pools = new Pools();
        s_globalTileMask = 0x7FFFFFFFu;
        Layer_DropScriptInstance();
    }
    return *s_pools;
}

RoomLayers& Of(CRoom* room) { return room->Layers(); }

bool SameNameIgnoringCase(const std::string& a, const char* b)
{
    size_t k = 0;
    for (; k < a.size() && b[k] != '\0'; ++k) {
        const auto x = static_cast<unsigned char>(a[k]);
        const auto y = static_cast<unsigned char>(b[k]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return k == a.size() && b[k] == '\0';
}

int32_t TruncDepth(float depth) { return Real_ToIntClamped<int32_t>(std::trunc(static_cast<double>(depth))); }

constexpr uint32_t kLayerFlags = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE;

void ClearInstanceLayer(CInstance* instance)
{
    instance->m_instFlags &= ~kLayerFlags;
    instance->m_layer = -1;
}

// Leaving a world layer, which never set the space bits, leaves them as
// they are (a UI-space instance carried out of a room keeps its space).
void LeaveLayer(CInstance* instance, const CLayer* layer)
{
    if (layer != nullptr && layer->kind == LAYER_KIND_WORLD) {
        instance->m_instFlags &= ~INSTANCE_FLAG_ON_LAYER;
        instance->m_layer = -1;
    } else {
        ClearInstanceLayer(instance);
    }
}

void SetInstanceLayer(CInstance* instance, const CLayer* layer)
{
    instance->m_layer = layer->id;
    instance->m_instFlags |= INSTANCE_FLAG_ON_LAYER;
    if (layer->kind != LAYER_KIND_WORLD) instance->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
    else instance->m_instFlags &= ~INSTANCE_FLAG_UI_SPACE;
    if (layer->kind == LAYER_KIND_GUI_DISPLAY) instance->m_instFlags |= INSTANCE_FLAG_UI_DISPLAY_SPACE;
    else instance->m_instFlags &= ~INSTANCE_FLAG_UI_DISPLAY_SPACE;
}

// The instance an element holds, when it is still the live instance of its
// id (an element never reaches through a pointer to a freed instance).
CInstance* HeldInstance(const CLayerInstanceElement* e)
{
    if (e->instance == nullptr) return nullptr;
    return InstanceIdMap_Find(e->instanceId) == e->instance ? e->instance : nullptr;
}

bool OnDeactivatedList(const CInstance* instance)
{
    return instance != nullptr && (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) != 0;
}

void LinkLayerBefore(RoomLayers& r, CLayer* layer, CLayer* before)
{
    layer->next = before;
    if (before == nullptr) {
        layer->previous = r.last;
        if (r.last != nullptr) r.last->next = layer;
        else r.first = layer;
        r.last = layer;
    } else {
        layer->previous = before->previous;
        if (before->previous != nullptr) before->previous->next = layer;
        else r.first = layer;
        before->previous = layer;
    }
    ++r.count;
}

void UnlinkLayer(RoomLayers& r, CLayer* layer)
{
    if (layer->previous != nullptr) layer->previous->next = layer->next;
    else if (r.first == layer) r.first = layer->next;
    if (layer->next != nullptr) layer->next->previous = layer->previous;
    else if (r.last == layer) r.last = layer->previous;
    layer->next = layer->previous = nullptr;
    --r.count;
}

void LinkElementBefore(CLayer* layer, CLayerElement* element, CLayerElement* before)
{
    element->next = before;
    if (before == nullptr) {
        element->previous = layer->last;
        if (layer->last != nullptr) layer->last->next = element;
        else layer->first = element;
        layer->last = element;
    } else {
        element->previous = before->previous;
        if (before->previous != nullptr) before->previous->next = element;
        else layer->first = element;
        before->previous = element;
    }
    element->layer = layer;
    ++layer->elementCount;
}

// Files an element already in a layer's list in the room's tables.
void FileElement(CRoom* room, CLayerElement* element)
{
    if (room == nullptr) return;
    RoomLayers& r = Of(room);
    r.elementTable.Insert(element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        r.instanceTable.Insert(e->instanceId, e);
    } else if (element->kind == LAYER_ELEMENT_SEQUENCE && element->runtimeMade) {
        r.sequenceElementIds.push_back(element->id);
    }
}

// Takes an element out of the room's tables (and the cache).
void UnfileElement(CRoom* room, CLayerElement* element)
{
    if (room == nullptr) return;
    RoomLayers& r = Of(room);
    if (r.elementTable.Find(element->id) == element) r.elementTable.Remove(element->id);
    if (r.elementCache == element) r.elementCache = nullptr;
    if ((element->kind & ~LAYER_ELEMENT_PENDING_REMOVAL) == LAYER_ELEMENT_INSTANCE) {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (r.instanceTable.Find(e->instanceId) == e) r.instanceTable.Remove(e->instanceId);
    }
    if ((element->kind & ~LAYER_ELEMENT_PENDING_REMOVAL) == LAYER_ELEMENT_SEQUENCE) std::erase(r.sequenceElementIds, element->id);
}

void ReleaseLayerRecord(CLayer* layer) { ThePools().layers.Give(layer); }

// Every element of a layer back to its pool, tables untouched; instances
// on it lose their layer.
void DropElements(CLayer* layer)
{
    while (CLayerElement* e = layer->first) {
        Layer_UnlinkElement(layer, e);
        if (e->kind == LAYER_ELEMENT_INSTANCE)
            if (CInstance* instance = HeldInstance(static_cast<CLayerInstanceElement*>(e)))
                if (instance->m_layer == layer->id) ClearInstanceLayer(instance);
        Layer_FreeElement(e);
    }
}

}  // namespace

// --- CLayer ---

CLayer::CLayer()
{
    RValue_InitReal(&beginScript, -1);
    RValue_InitReal(&endScript, -1);
    RValue_InitUndefined(&effect);
}

namespace {
void Unroot(RValue* v)
{
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) GCObjectContainer_Remove(v->obj);
}
bool Callable(const RValue* v)
{
    const uint32_t k = RValue_Kind(v);
    if (k == VALUE_OBJECT) return v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_METHOD;
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL)
        return Real_ToIntClamped<int32_t>(RValue_ToReal(v)) >= 0;
    if (k == VALUE_REF) return Ref_Index(v) >= 0;
    return false;
}
// Stores a script value; an object stays alive while the layer holds it.
void StoreScript(RValue* slot, const RValue* value)
{
    Unroot(slot);
    RValue_Release(slot);
    RValue_InitReal(slot, -1);
    RValue_Assign(slot, value);
    if (RValue_Kind(slot) == VALUE_OBJECT && slot->obj != nullptr) GCObjectContainer_Add(slot->obj);
}
}  // namespace

CLayer::~CLayer()
{
    Unroot(&beginScript);
    Unroot(&endScript);
    Unroot(&effect);
    RValue_Release(&beginScript);
    RValue_Release(&endScript);
    RValue_Release(&effect);
    delete effectInfo;
}

bool CLayer::HasBeginScript() const { return Callable(&beginScript); }
bool CLayer::HasEndScript() const { return Callable(&endScript); }
void CLayer::SetBeginScript(const RValue* value) { StoreScript(&beginScript, value); }
void CLayer::SetEndScript(const RValue* value) { StoreScript(&endScript, value); }

// --- Pools and counters ---

CLayer* Layer_Alloc() { return ThePools().layers.Take(); }

CLayerElement* Layer_AllocElement(uint32_t kind)
{
    Pools& p = ThePools();
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return p.backgrounds.Take();
    case LAYER_ELEMENT_INSTANCE: return p.instances.Take();
    case LAYER_ELEMENT_SPRITE: return p.sprites.Take();
    case LAYER_ELEMENT_TILEMAP: return p.tilemaps.Take();
    case LAYER_ELEMENT_PARTICLE: return p.particles.Take();
    case LAYER_ELEMENT_TILE: return p.tiles.Take();
    case LAYER_ELEMENT_SEQUENCE: return p.sequences.Take();
    case LAYER_ELEMENT_TEXT: return p.texts.Take();
    default: return nullptr;
    }
}

void Layer_Free(CLayer* layer)
{
    if (layer != nullptr) ReleaseLayerRecord(layer);
}

void Layer_FreeElement(CLayerElement* element)
{
    if (element == nullptr) return;
    // A pooled record is never removed again by a stage clean-up.
    s_pendingRemoval.erase(element);
    Pools& p = ThePools();
    switch (element->kind & ~LAYER_ELEMENT_PENDING_REMOVAL) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* e = static_cast<CLayerBackgroundElement*>(element);
        delete e->data;
        e->data = nullptr;
        p.backgrounds.Give(e);
        break;
    }
    case LAYER_ELEMENT_INSTANCE: p.instances.Give(static_cast<CLayerInstanceElement*>(element)); break;
    case LAYER_ELEMENT_SPRITE: p.sprites.Give(static_cast<CLayerSpriteElement*>(element)); break;
    case LAYER_ELEMENT_TILEMAP: p.tilemaps.Give(static_cast<CLayerTilemapElement*>(element)); break;
    case LAYER_ELEMENT_PARTICLE: p.particles.Give(static_cast<CLayerParticleElement*>(element)); break;
    case LAYER_ELEMENT_TILE: p.tiles.Give(static_cast<CLayerTileElement*>(element)); break;
    case LAYER_ELEMENT_SEQUENCE: p.sequences.Give(static_cast<CLayerSequenceElement*>(element)); break;
    case LAYER_ELEMENT_TEXT: p.texts.Give(static_cast<CLayerTextElement*>(element)); break;
    default: break;
    }
}

int32_t Layer_PoolFreeCount(uint32_t kind)
{
    Pools& p = ThePools();
    switch (kind) {
    case 0: return p.layers.FreeCount();
    case LAYER_ELEMENT_BACKGROUND: return p.backgrounds.FreeCount();
    case LAYER_ELEMENT_INSTANCE: return p.instances.FreeCount();
    case LAYER_ELEMENT_SPRITE: return p.sprites.FreeCount();
    case LAYER_ELEMENT_TILEMAP: return p.tilemaps.FreeCount();
    case LAYER_ELEMENT_PARTICLE: return p.particles.FreeCount();
    case LAYER_ELEMENT_TILE: return p.tiles.FreeCount();
    case LAYER_ELEMENT_SEQUENCE: return p.sequences.FreeCount();
    case LAYER_ELEMENT_TEXT: return p.texts.FreeCount();
    default: return 0;
    }
}

int32_t Layer_LastId() { return s_layerCounter; }
void Layer_SetIdFloor(int32_t id) { s_idFloor = std::max(s_idFloor, id); }
int32_t Layer_IdFloor() { return s_idFloor; }
int32_t Layer_NextElementId() { return s_elementCounter; }
int32_t Layer_TakeElementId() { return s_elementCounter++; }
uint32_t Layer_GlobalTileMask() { return s_globalTileMask; }
void Layer_SetGlobalTileMask(uint32_t mask) { s_globalTileMask = mask; }

// --- Look-ups ---

CLayer* Layer_FindById(CRoom* room, int32_t id) { return room == nullptr ? nullptr : Of(room).layerTable.Find(id); }

CLayer* Layer_FindByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* l = Of(room).first; l != nullptr; l = l->next)
        if (!l->name.empty() && SameNameIgnoringCase(l->name, name)) return l;
    return nullptr;
}

CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (room == nullptr) return nullptr;
    for (CLayer* l = Of(room).first; l != nullptr; l = l->next) {
        if (l->depth > depth) break;
        if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
    }
    return nullptr;
}

CLayerElement* Layer_FindElement(CRoom* room, int32_t elementId, CLayer** outLayer)
{
    if (room == nullptr) return nullptr;
    RoomLayers& r = Of(room);
    CLayerElement* e = r.elementCache;
    if (e == nullptr || e->id != elementId) {
        e = r.elementTable.Find(elementId);
        r.elementCache = e;
    }
    if (outLayer != nullptr) *outLayer = e != nullptr ? e->layer : nullptr;
    return e;
}

CLayerInstanceElement* LayerInstanceMap_Find(CRoom* room, int32_t instanceId)
{
    return room == nullptr ? nullptr : Of(room).instanceTable.Find(instanceId);
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId)
{
    CLayerInstanceElement* e = LayerInstanceMap_Find(room, instanceId);
    return e != nullptr && e->layer != nullptr ? e->layer->id : -1;
}

// --- Creating and inserting ---

void Layer_InsertLayer(CRoom* room, CLayer* layer)
{
    RoomLayers& r = Of(room);
    CLayer* before = r.first;
    if (layer->kind == LAYER_KIND_WORLD) {
        while (before != nullptr && (before->kind != LAYER_KIND_WORLD || before->depth <= layer->depth)) before = before->next;
    } else {
        while (before != nullptr && before->kind != LAYER_KIND_WORLD && before->depth <= layer->depth) before = before->next;
    }
    LinkLayerBefore(r, layer, before);
    r.layerTable.Insert(layer->id, layer);
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind)
{
    CLayer* layer = Layer_Alloc();
    s_layerCounter = std::max(s_layerCounter, s_idFloor) + 1;
    layer->id = s_layerCounter;
    layer->depth = depth;
    layer->kind = kind;
    if (name != nullptr) layer->name = name;
    if (room != nullptr) Layer_InsertLayer(room, layer);
    return layer;
}

CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth)
{
    CLayer* layer = Layer_Alloc();
    s_layerCounter = std::max(s_layerCounter, s_idFloor) + 1;
    layer->id = s_layerCounter;
    layer->depth = depth;
    layer->dynamic = true;
    if (room != nullptr) Layer_InsertLayer(room, layer);
    return layer;
}

void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append)
{
    CLayerElement* before = nullptr;
    if (!append) {
        if (layer->kind == LAYER_KIND_WORLD) {
            if (element->kind == LAYER_ELEMENT_INSTANCE) {
                before = layer->first;
            } else {
                before = layer->first;
                while (before != nullptr && before->kind == LAYER_ELEMENT_INSTANCE &&
                       !OnDeactivatedList(HeldInstance(static_cast<CLayerInstanceElement*>(before))))
                    before = before->next;
            }
        } else {
            before = layer->first;
            while (before != nullptr && before->order >= element->order) before = before->next;
        }
    }
    LinkElementBefore(layer, element, before);
    FileElement(room, element);
}

void Layer_UnlinkElement(CLayer* layer, CLayerElement* element)
{
    if (element->previous != nullptr) element->previous->next = element->next;
    else if (layer->first == element) layer->first = element->next;
    if (element->next != nullptr) element->next->previous = element->previous;
    else if (layer->last == element) layer->last = element->previous;
    element->next = element->previous = nullptr;
    element->layer = nullptr;
    --layer->elementCount;
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool makeRuntime)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    element->id = Layer_TakeElementId();
    Layer_InsertElement(room, layer, element, false);
    if (makeRuntime) Layer_CreateSequenceInstance(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool makeRuntime, bool dynamicOnly)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamicOnly);
    if (layer == nullptr) {
        if (!dynamicOnly) return -1;
        layer = Layer_CreateAtDepth(room, depth);
    }
    return Layer_AddElement(room, layer, element, makeRuntime);
}

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t order)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if (instance->m_instFlags & INSTANCE_FLAG_ON_LAYER) return;
    RoomLayers& r = Of(room);
    CLayerInstanceElement* e = r.instanceTable.Find(instance->m_id);
    const bool reused = e != nullptr && e->layer != nullptr;
    if (reused && HeldInstance(e) != nullptr) {
        Error_Warn("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
        return;
    }
    if (!reused) {
        e = static_cast<CLayerInstanceElement*>(Layer_AllocElement(LAYER_ELEMENT_INSTANCE));
        e->id = Layer_TakeElementId();
        e->instanceId = instance->m_id;
        e->order = order;
    }
    // A reused element stays where it is: the instance joins that layer.
    CLayer* target = reused ? e->layer : layer;
    e->instance = instance;
    SetInstanceLayer(instance, target);
    instance->m_depth = static_cast<float>(target->depth);
    e->runtimeMade = true;
    const bool deactivated = OnDeactivatedList(instance);
    if (!reused) {
        Layer_InsertElement(room, target, e, deactivated);
    } else if (deactivated && target->kind == LAYER_KIND_WORLD) {
        Layer_UnlinkElement(target, e);
        LinkElementBefore(target, e, nullptr);
    }
}

void Layer_PlaceInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->m_instFlags & INSTANCE_FLAG_ON_LAYER)) return;
    CLayer* layer = instance->m_layer >= 0 ? Layer_FindById(room, instance->m_layer) : nullptr;
    if (layer == nullptr) {
        const int32_t depth = TruncDepth(instance->m_depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (layer == nullptr) layer = Layer_CreateAtDepth(room, depth);
    }
    Layer_AddInstance(room, layer, instance, 0);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !(instance->m_instFlags & INSTANCE_FLAG_ON_LAYER)) return;
    CLayer* layer = Layer_FindById(room, instance->m_layer);
    if (layer == nullptr) return;
    const int32_t depth = TruncDepth(instance->m_depth);
    if (depth == layer->depth) return;
    if (layer->dynamic && layer->elementCount == 1 &&
        std::fabs(static_cast<double>(instance->m_depth) - layer->depth) < 20.0) {
        const CLayerElement* only = layer->first;
        if (only->kind == LAYER_ELEMENT_INSTANCE && static_cast<const CLayerInstanceElement*>(only)->instanceId == instance->m_id)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    const float wanted = instance->m_depth;
    Layer_RemoveInstanceFromLayer(room, instance);
    CLayer* target = Layer_FindAtDepth(room, depth, true);
    if (target == nullptr) target = Layer_CreateAtDepth(room, depth);
    Layer_AddInstance(room, target, instance, 0);
    (void)wanted;
}

namespace {

void MergeInto(CRoom* room, CLayer* layer, CLayer* target)
{
    std::vector<CLayerElement*> groups[6];
    auto sort = [&](CLayer* from, int32_t base) {
        for (CLayerElement* e = from->first; e != nullptr; e = e->next) {
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                const bool off = OnDeactivatedList(HeldInstance(static_cast<CLayerInstanceElement*>(e)));
                groups[off ? 4 + base : base].push_back(e);
            } else {
                groups[2 + base].push_back(e);
            }
        }
    };
    sort(layer, 0);
    sort(target, 1);
    layer->first = layer->last = nullptr;
    layer->elementCount = 0;
    target->first = target->last = nullptr;
    target->elementCount = 0;
    for (auto& group : groups)
        for (CLayerElement* e : group) {
            LinkElementBefore(target, e, nullptr);
            if (e->kind == LAYER_ELEMENT_INSTANCE)
                if (CInstance* instance = HeldInstance(static_cast<CLayerInstanceElement*>(e))) instance->m_layer = target->id;
        }
    RoomLayers& r = Of(room);
    UnlinkLayer(r, layer);
    r.layerTable.Remove(layer->id);
    ReleaseLayerRecord(layer);
}

}  // namespace

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (room == nullptr || layer == nullptr || layer->depth == depth) return;
    const bool up = depth < layer->depth;
    layer->depth = depth;
    const bool canMerge = merge && layer->dynamic;
    RoomLayers& r = Of(room);
    CLayer* p = up ? layer->previous : layer->next;
    while (p != nullptr) {
        if (p->kind != layer->kind || (up ? p->depth < depth : p->depth > depth)) break;
        if (canMerge && p->dynamic && p->depth == depth) {
            MergeInto(room, layer, p);
            return;
        }
        p = up ? p->previous : p->next;
    }
    if (up) {
        if (p != nullptr && p->next == layer) return;
        if (p == nullptr && r.first == layer) return;
        UnlinkLayer(r, layer);
        LinkLayerBefore(r, layer, p != nullptr ? p->next : r.first);
    } else {
        if (p != nullptr && p->previous == layer) return;
        if (p == nullptr && r.last == layer) return;
        UnlinkLayer(r, layer);
        LinkLayerBefore(r, layer, p);
    }
}

// --- Removing ---

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool dropPending)
{
    if (layer == nullptr || element == nullptr) return;
    if (dropPending) {
        s_pendingRemoval.erase(element);
        element->kind &= ~LAYER_ELEMENT_PENDING_REMOVAL;
    }
    if (room != nullptr) {
        RoomLayers& r = Of(room);
        if (r.elementTable.Find(element->id) == element) r.elementTable.Remove(element->id);
        if (r.elementCache == element) r.elementCache = nullptr;
    }
    Layer_ReleaseElementRuntime(room, element);
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE: {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (room != nullptr && Of(room).instanceTable.Find(e->instanceId) == e) Of(room).instanceTable.Remove(e->instanceId);
        if (CInstance* instance = HeldInstance(e)) ClearInstanceLayer(instance);
        if (destroyInstance && e->instanceId != -14 && e->instanceId >= 0)
            Instance_DestroyById(nullptr, nullptr, e->instanceId, true);
        break;
    }
    case LAYER_ELEMENT_BACKGROUND:
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_TILEMAP:
    case LAYER_ELEMENT_PARTICLE:
    case LAYER_ELEMENT_TILE:
    case LAYER_ELEMENT_SEQUENCE:
    case LAYER_ELEMENT_TEXT: break;
    default:
        Error_Raise("Trying to remove layer element of unknown type: %d\n", static_cast<int32_t>(element->kind));
        return;
    }
    if (element->layer == layer) Layer_UnlinkElement(layer, element);
    Layer_FreeElement(element);
}

void Layer_RemoveElementDeferred(CRoom* room, CLayerElement* element, bool destroyEmptyLayer, bool destroyInstance,
                                 bool dropPending)
{
    if (element == nullptr) return;
    CLayer* layer = element->layer;
    if (layer == nullptr) return;
    Layer_RemoveElement(room, layer, element, destroyInstance, dropPending);
    if (destroyEmptyLayer && layer->dynamic && layer->elementCount == 0) Layer_Destroy(room, layer->id);
}

void Layer_RemoveElementById(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance,
                             bool dropPending)
{
    Layer_RemoveElementDeferred(room, Layer_FindElement(room, elementId), destroyEmptyLayer, destroyInstance, dropPending);
}

void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if (!(instance->m_instFlags & INSTANCE_FLAG_ON_LAYER)) return;
    RoomLayers& r = Of(room);
    CLayerInstanceElement* e = r.instanceTable.Find(instance->m_id);
    if (e == nullptr || e->layer == nullptr) return;
    if (e->layer != layer) {
        Error_Warn("Layer system integrity compromised, instance %d not on layer %d\n", instance->m_id, layer->id);
        return;
    }
    UnfileElement(room, e);
    Layer_UnlinkElement(layer, e);
    Layer_FreeElement(e);
    ClearInstanceLayer(instance);
    if (layer->dynamic && layer->elementCount == 0) Layer_Destroy(room, layer->id);
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CInstance* instance)
{
    if (instance == nullptr || !(instance->m_instFlags & INSTANCE_FLAG_ON_LAYER)) return;
    CLayer* layer = Layer_FindById(room, instance->m_layer);
    if (layer != nullptr) Layer_RemoveInstanceElement(room, layer, instance);
    else ClearInstanceLayer(instance);
}

void Layer_Destroy(CRoom* room, int32_t layerId)
{
    CLayer* layer = Layer_FindById(room, layerId);
    if (layer == nullptr || layer->destroying) return;
    layer->destroying = true;
    while (CLayerElement* e = layer->first) {
        const int32_t before = layer->elementCount;
        Layer_RemoveElement(room, layer, e, true, true);
        // An element of unknown kind stays in the list: take it out so the
        // walk ends.
        if (layer->elementCount == before && layer->first == e) {
            Layer_UnlinkElement(layer, e);
            Layer_FreeElement(e);
        }
    }
    RoomLayers& r = Of(room);
    UnlinkLayer(r, layer);
    r.layerTable.Remove(layer->id);
    ReleaseLayerRecord(layer);
}

int64_t Layer_TilemapCellCount(int32_t width, int32_t height)
{
    const int64_t cells = int64_t{std::max(width, 0)} * int64_t{std::max(height, 0)};
    return cells > LAYER_MAX_TILEMAP_CELLS ? -1 : cells;
}

bool Layer_ResizeTilemap(CLayerTilemapElement* tilemap, int32_t width, int32_t height)
{
    if (tilemap == nullptr || (tilemap->width == width && tilemap->height == height)) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int64_t count = Layer_TilemapCellCount(width, height);
    if (count < 0) return false;
    std::vector<uint32_t> cells(static_cast<size_t>(count), 0u);
    const int32_t rows = std::min(height, tilemap->height);
    const int32_t columns = std::min(width, tilemap->width);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            if (static_cast<size_t>(y) * tilemap->width + x < tilemap->cells.size())
                cells[static_cast<size_t>(y) * width + x] = tilemap->cells[static_cast<size_t>(y) * tilemap->width + x];
    tilemap->cells.swap(cells);
    tilemap->width = width;
    tilemap->height = height;
    return true;
}

void Layer_RepositionInstanceElement(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    CLayerInstanceElement* e = Of(room).instanceTable.Find(instance->m_id);
    if (e == nullptr || e->layer == nullptr || e->layer->kind != LAYER_KIND_WORLD) return;
    CLayer* layer = e->layer;
    Layer_UnlinkElement(layer, e);
    const bool deactivated = (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    LinkElementBefore(layer, e, deactivated ? nullptr : layer->first);
}

// --- Pending removal ---

void Layer_MarkForRemoval(CLayerElement* element)
{
    if (element == nullptr || (element->kind & LAYER_ELEMENT_PENDING_REMOVAL)) return;
    element->kind |= LAYER_ELEMENT_PENDING_REMOVAL;
    s_pendingRemoval.insert(element);
}

bool Layer_IsPendingRemoval(const CLayerElement* element)
{
    return element != nullptr && (element->kind & LAYER_ELEMENT_PENDING_REMOVAL) != 0;
}

void Layer_RemovePendingElements(CRoom* room)
{
    while (!s_pendingRemoval.empty()) {
        CLayerElement* e = *s_pendingRemoval.begin();
        s_pendingRemoval.erase(s_pendingRemoval.begin());
        e->kind &= ~LAYER_ELEMENT_PENDING_REMOVAL;
        Layer_RemoveElementDeferred(room, e, true, false, false);
    }
}

// --- Run-time parts ---

void Layer_CreateSequenceInstance(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->runtimeMade) return;
    if (element->kind < LAYER_ELEMENT_BACKGROUND || element->kind > LAYER_ELEMENT_TEXT) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        CInstance* instance = e->instanceId >= 0 ? InstanceIdMap_Find(e->instanceId) : nullptr;
        if (instance == nullptr) return;
        RoomLayers& r = Of(room);
        CLayerInstanceElement* other = r.instanceTable.Find(e->instanceId);
        if (other != nullptr && other != e) {
            UnfileElement(room, other);
            if (other->layer != nullptr) Layer_UnlinkElement(other->layer, other);
            Layer_FreeElement(other);
        }
        r.instanceTable.Insert(e->instanceId, e);
        e->instance = instance;
        SetInstanceLayer(instance, layer);
    }
    if (element->kind == LAYER_ELEMENT_SEQUENCE) {
        auto* e = static_cast<CLayerSequenceElement*>(element);
        e->instanceId = SequenceInstance_Create(e->sequence, e->headPosition, e->speedScale)->id;
        Of(room).sequenceElementIds.push_back(e->id);
    }
    // Particle systems are made by their own system once it exists; until
    // then the element is only marked as set up.
    element->runtimeMade = true;
}

void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element)
{
    if (element == nullptr || !element->runtimeMade) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (CInstance* instance = HeldInstance(e)) LeaveLayer(instance, e->layer);
        e->instance = nullptr;
    } else if ((element->kind & ~LAYER_ELEMENT_PENDING_REMOVAL) == LAYER_ELEMENT_SEQUENCE) {
        auto* e = static_cast<CLayerSequenceElement*>(element);
        SequenceInstance_Free(e->instanceId);
        e->instanceId = -1;
        if (room != nullptr) std::erase(Of(room).sequenceElementIds, element->id);
    }
    element->runtimeMade = false;
}

void Layer_CreateRoomRuntime(CRoom* room)
{
    if (room == nullptr) return;
    RoomLayers& r = Of(room);
    for (CLayer* l = r.first; l != nullptr; l = l->next)
        for (CLayerElement* e = l->first; e != nullptr;) {
            CLayerElement* next = e->next;
            Layer_CreateSequenceInstance(room, l, e);
            e = next;
        }
    std::vector<CInstance*> live;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) live.push_back(i);
    for (CInstance* i = room->m_pFirstDeactivated; i != nullptr; i = i->m_pNext) live.push_back(i);
    // A UI-space instance belongs to a GUI layer, which keeps it; it is never
    // put on a world layer here.
    for (CInstance* instance : live)
        if (!(instance->m_instFlags & INSTANCE_FLAG_UI_SPACE)) Layer_PlaceInstance(room, instance);
    std::vector<int32_t> orphans;
    for (CLayer* l = r.first; l != nullptr; l = l->next)
        for (CLayerElement* e = l->first; e != nullptr; e = e->next)
            if (e->kind == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->instance == nullptr)
                orphans.push_back(e->id);
    for (int32_t id : orphans) Layer_RemoveElementById(room, id, true, false, true);
    for (CLayer* l = r.first; l != nullptr; l = l->next) {
        if (l->kind != LAYER_KIND_WORLD) continue;
        std::vector<CLayerElement*> off;
        for (CLayerElement* e = l->last; e != nullptr; e = e->previous)
            if (e->kind == LAYER_ELEMENT_INSTANCE && OnDeactivatedList(HeldInstance(static_cast<CLayerInstanceElement*>(e))))
                off.push_back(e);
        for (CLayerElement* e : off) {
            Layer_UnlinkElement(l, e);
            LinkElementBefore(l, e, nullptr);
        }
    }
}

void Layer_ReleaseRoomRuntime(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* l = Of(room).first; l != nullptr; l = l->next) {
        if (l->kind != LAYER_KIND_WORLD) continue;
        for (CLayerElement* e = l->first; e != nullptr; e = e->next) Layer_ReleaseElementRuntime(room, e);
    }
    // The layer-script instance stays until the game ends: once a layer
    // script has existed, draw events always walk every layer.
}

void Layer_ParkNonWorldLayers(CRoom* room)
{
    if (room == nullptr) return;
    RoomLayers& r = Of(room);
    for (CLayer* l = r.first; l != nullptr;) {
        CLayer* next = l->next;
        if (l->kind != LAYER_KIND_WORLD) {
            UnlinkLayer(r, l);
            r.layerTable.Remove(l->id);
            for (CLayerElement* e = l->first; e != nullptr; e = e->next) UnfileElement(room, e);
            s_parked.push_back(l);
        }
        l = next;
    }
}

void Layer_ClearRoomLayers(CRoom* room)
{
    if (room == nullptr) return;
    Layer_ParkNonWorldLayers(room);
    RoomLayers& r = Of(room);
    while (CLayer* l = r.first) {
        while (CLayerElement* e = l->first) {
            const int32_t before = l->elementCount;
            Layer_RemoveElement(room, l, e, false, true);
            if (l->elementCount == before && l->first == e) {
                Layer_UnlinkElement(l, e);
                Layer_FreeElement(e);
            }
        }
        UnlinkLayer(r, l);
        ReleaseLayerRecord(l);
    }
    r.layerTable.Clear();
    r.elementTable.Clear();
    r.instanceTable.Clear();
    r.elementCache = nullptr;
    r.sequenceElementIds.clear();
    r.count = 0;
}

void Layer_RestoreParkedLayers(CRoom* room)
{
    while (!s_parked.empty()) {
        CLayer* l = s_parked.back();
        s_parked.pop_back();
        if (room == nullptr) {
            DropElements(l);
            ReleaseLayerRecord(l);
            continue;
        }
        Layer_InsertLayer(room, l);
        for (CLayerElement* e = l->first; e != nullptr; e = e->next) FileElement(room, e);
    }
}

int32_t Layer_ParkedCount() { return static_cast<int32_t>(s_parked.size()); }

void Layer_FreeRoomLayers(CRoom* room)
{
    if (room == nullptr) return;
    RoomLayers& r = Of(room);
    while (CLayer* l = r.first) {
        for (CLayerElement* e = l->first; e != nullptr; e = e->next) s_pendingRemoval.erase(e);
        DropElements(l);
        UnlinkLayer(r, l);
        ReleaseLayerRecord(l);
    }
    r.layerTable.Clear();
    r.elementTable.Clear();
    r.instanceTable.Clear();
    r.elementCache = nullptr;
    r.sequenceElementIds.clear();
    r.effectLayerIds.clear();
    r.count = 0;
}

namespace {

CLayerEffectInfo* CopyEffectInfo(const CLayerEffectInfo* source)
{
    return source == nullptr ? nullptr : new CLayerEffectInfo(*source);
}

CLayerElement* CopyElement(const CLayerElement* source)
{
    CLayerElement* copy = Layer_AllocElement(source->kind & ~LAYER_ELEMENT_PENDING_REMOVAL);
    if (copy == nullptr) return nullptr;
    copy->name = source->name;
    switch (copy->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* s = static_cast<const CLayerBackgroundElement*>(source);
        if (s->data == nullptr) {
            Layer_FreeElement(copy);
            return nullptr;
        }
        static_cast<CLayerBackgroundElement*>(copy)->data = new LayerBackgroundData(*s->data);
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
        static_cast<CLayerInstanceElement*>(copy)->instanceId = static_cast<const CLayerInstanceElement*>(source)->instanceId;
        break;
    case LAYER_ELEMENT_SPRITE: {
        auto* s = static_cast<const CLayerSpriteElement*>(source);
        auto* d = static_cast<CLayerSpriteElement*>(copy);
        d->sprite = s->sprite;
        d->imageIndex = s->imageIndex;
        d->imageSpeed = s->imageSpeed;
        d->speedType = s->speedType;
        d->xscale = s->xscale;
        d->yscale = s->yscale;
        d->angle = s->angle;
        d->blend = s->blend;
        d->alpha = s->alpha;
        d->x = s->x;
        d->y = s->y;
        d->animationTime = s->imageIndex;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* s = static_cast<const CLayerTilemapElement*>(source);
        auto* d = static_cast<CLayerTilemapElement*>(copy);
        d->tileset = s->tileset;
        d->x = s->x;
        d->y = s->y;
        d->width = s->width;
        d->height = s->height;
        d->frameTime = s->frameTime;
        d->cells = s->cells;
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        auto* s = static_cast<const CLayerParticleElement*>(source);
        auto* d = static_cast<CLayerParticleElement*>(copy);
        d->systemId = s->systemId;
        d->asset = s->asset;
        d->xscale = s->xscale;
        d->yscale = s->yscale;
        d->angle = s->angle;
        d->blend = s->blend;
        d->alpha = s->alpha;
        d->x = s->x;
        d->y = s->y;
        break;
    }
    case LAYER_ELEMENT_TILE: {
        auto* s = static_cast<const CLayerTileElement*>(source);
        auto* d = static_cast<CLayerTileElement*>(copy);
        d->visible = s->visible;
        d->sprite = s->sprite;
        d->x = s->x;
        d->y = s->y;
        d->width = s->width;
        d->height = s->height;
        d->left = s->left;
        d->top = s->top;
        d->xscale = s->xscale;
        d->yscale = s->yscale;
        d->blend = s->blend;
        d->alpha = s->alpha;
        d->keptFloat = s->keptFloat;
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        auto* s = static_cast<const CLayerSequenceElement*>(source);
        auto* d = static_cast<CLayerSequenceElement*>(copy);
        d->sequence = s->sequence;
        d->instanceId = s->instanceId;
        d->speedScale = s->speedScale;
        d->keptWord = s->keptWord;
        d->xscale = s->xscale;
        d->yscale = s->yscale;
        d->angle = s->angle;
        d->blend = s->blend;
        d->alpha = s->alpha;
        d->x = s->x;
        d->y = s->y;
        d->headPosition = s->headPosition;
        d->changedFlags = s->changedFlags;
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        auto* s = static_cast<const CLayerTextElement*>(source);
        auto* d = static_cast<CLayerTextElement*>(copy);
        d->x = s->x;
        d->y = s->y;
        d->font = s->font;
        d->xscale = s->xscale;
        d->yscale = s->yscale;
        d->angle = s->angle;
        d->blend = s->blend;
        d->alpha = s->alpha;
        d->xorigin = s->xorigin;
        d->yorigin = s->yorigin;
        d->origin = s->origin;
        d->text = s->text;
        d->alignment = s->alignment;
        d->charSpacing = s->charSpacing;
        d->lineSpacing = s->lineSpacing;
        d->paragraphSpacing = s->paragraphSpacing;
        d->frameWidth = s->frameWidth;
        d->frameHeight = s->frameHeight;
        d->wrap = s->wrap;
        d->wrapMode = s->wrapMode;
        break;
    }
    default: break;
    }
    return copy;
}

}  // namespace

void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source)
{
    if (destination == nullptr || source == nullptr) return;
    Layer_ClearRoomLayers(destination);
    RoomLayers& r = Of(destination);
    r.effectLayerIds.clear();
    for (const CLayer* s = const_cast<CRoom*>(source)->Layers().first; s != nullptr; s = s->next) {
        CLayer* l = Layer_Alloc();
        l->id = s->id;
        l->depth = s->depth;
        l->kind = s->kind;
        l->dynamic = s->dynamic;
        l->x = s->x;
        l->y = s->y;
        l->hspeed = s->hspeed;
        l->vspeed = s->vspeed;
        l->visible = s->visible;
        l->SetBeginScript(&s->beginScript);
        l->SetEndScript(&s->endScript);
        l->effectActive = s->effectActive;
        l->effectEnabled = s->effectEnabled;
        StoreScript(&l->effect, &s->effect);
        if (RValue_Kind(&l->effect) == VALUE_OBJECT) r.effectLayerIds.push_back(l->id);
        l->shader = s->shader;
        l->effectInfo = CopyEffectInfo(s->effectInfo);
        if (l->HasBeginScript() || l->HasEndScript()) Layer_EnsureScriptInstance();
        l->name = s->name;
        for (const CLayerElement* e = s->first; e != nullptr; e = e->next) {
            CLayerElement* copy = CopyElement(e);
            if (copy == nullptr) continue;
            copy->id = e->id;
            Layer_InsertElement(destination, l, copy, false);
        }
        LinkLayerBefore(r, l, nullptr);
        r.layerTable.Insert(l->id, l);
    }
}

void Layer_StepRoom(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* l = Of(room).first; l != nullptr; l = l->next) {
        l->x += l->hspeed;
        l->y += l->vspeed;
    }
}

// --- The layer script instance ---

CInstance* Layer_ScriptInstance() { return s_scriptInstance; }

void Layer_EnsureScriptInstance()
{
    if (s_scriptInstance != nullptr) return;
    s_scriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    GC_SetEngineRoot(kScriptInstanceRoot, s_scriptInstance);
}

void Layer_DropScriptInstance()
{
    if (s_scriptInstance == nullptr) return;
    GC_SetEngineRoot(kScriptInstanceRoot, nullptr);
    delete s_scriptInstance;
    s_scriptInstance = nullptr;
}

// --- Stage changes ---

void Layer_ProcessStageChanges(CRoom* room, std::vector<CInstance*>* waiting, std::vector<CInstance*>* depthChanged)
{
    if (waiting != nullptr) {
        std::vector<CInstance*> list;
        list.swap(*waiting);
        for (CInstance* instance : list)
            if (!(instance->m_instFlags & INSTANCE_FLAG_DESTROYED)) Layer_PlaceInstance(room, instance);
    }
    if (depthChanged != nullptr) {
        std::vector<CInstance*> list;
        list.swap(*depthChanged);
        for (CInstance* instance : list) Layer_UpdateInstanceDepth(room, instance);
    }
    Layer_RemovePendingElements(room);
}

// --- Lifecycle ---

void Layer_ResetAll()
{
    Layer_RestoreParkedLayers(nullptr);
    s_pendingRemoval.clear();
    Layer_DropScriptInstance();
    Sequence_ResetAll();
}

void Layer_FreePools()
{
    Layer_ResetAll();
    if (s_pools != nullptr) {
        Pools& p = *s_pools;
        p.layers.Close();
        p.backgrounds.Close();
        p.instances.Close();
        p.sprites.Close();
        p.tilemaps.Close();
        p.particles.Close();
        p.tiles.Close();
        p.sequences.Close();
        p.texts.Close();
    }
    s_layerCounter = 0;
    s_idFloor = 0;
    s_elementCounter = 0;
    s_globalTileMask = 0x7FFFFFFFu;
}
