// Room layers: the layer and element records, their free pools, the id
// counters, the integer-keyed tables a room finds them by, and the operations
// that make, move and remove layers and elements while a room exists.
// Layers draw and organise a room's content; the room keeps them in depth
// order (other kinds first, then world layers), and each layer keeps its
// elements in the order the drawing walks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/rvalue.h"
#include "world/layers/int_hash_map.h"

class CInstance;
class CRoom;

// Element kinds; bit 0x10000 marks an element waiting in the pending-removal
// set, so a waiting element matches no kind.
enum LayerElementKind : uint32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILES = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
    LAYER_ELEMENT_TEXT = 9,
};
constexpr uint32_t LAYER_ELEMENT_PENDING_REMOVAL = 0x10000;

// Layer kinds: world layers belong to one room; the two GUI kinds survive
// room changes.
constexpr int32_t LAYER_KIND_WORLD = 1;
constexpr int32_t LAYER_KIND_GUI = 2;
constexpr int32_t LAYER_KIND_GUI_DISPLAY = 4;

struct CLayer;

struct CLayerElement {
    explicit CLayerElement(uint32_t k) : kind(k) {}
    virtual ~CLayerElement() = default;
    CLayerElement(const CLayerElement&) = delete;
    CLayerElement& operator=(const CLayerElement&) = delete;

    uint32_t kind;
    int32_t id = -1;
    bool drawEnabled = true;
    bool runtimeMade = false;
    int32_t order = 0;
    std::string name;
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct LayerBackgroundData {
    bool visible = true;
    bool secondFlag = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
};

struct CLayerBackgroundElement final : CLayerElement {
    CLayerBackgroundElement() : CLayerElement(LAYER_ELEMENT_BACKGROUND) {}
    LayerBackgroundData* data = nullptr;  // owned
};

struct CLayerInstanceElement final : CLayerElement {
    CLayerInstanceElement() : CLayerElement(LAYER_ELEMENT_INSTANCE) {}
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
};

struct CLayerSpriteElement final : CLayerElement {
    CLayerSpriteElement() : CLayerElement(LAYER_ELEMENT_SPRITE) {}
    int32_t sprite = -1;
    float animationTime = 0.0f;
    float timeScale = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
};

struct CLayerTilemapElement final : CLayerElement {
    CLayerTilemapElement() : CLayerElement(LAYER_ELEMENT_TILEMAP) {}
    int32_t tileset = -1;
    int32_t collisionMask = -1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    float frameTime = 0.0f;
    std::vector<uint32_t> cells;  // width × height words, row by row
    uint32_t mask = 0x7FFFFFFFu;
};

struct CLayerParticleElement final : CLayerElement {
    CLayerParticleElement() : CLayerElement(LAYER_ELEMENT_PARTICLE) {}
    int32_t systemId = -1;
    int32_t asset = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
};

struct CLayerTileElement final : CLayerElement {
    CLayerTileElement() : CLayerElement(LAYER_ELEMENT_TILE) {}
    bool visible = false;
    int32_t sprite = -1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float keptFloat = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    int32_t left = 0, top = 0;
};

struct CLayerSequenceElement final : CLayerElement {
    CLayerSequenceElement() : CLayerElement(LAYER_ELEMENT_SEQUENCE) {}
    int32_t sequence = -1;
    int32_t instanceId = -1;
    float speedScale = 1.0f;
    int32_t keptWord = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
    float headPosition = 0.0f;
    uint64_t changedFlags = 0;
};

struct CLayerTextElement final : CLayerElement {
    CLayerTextElement() : CLayerElement(LAYER_ELEMENT_TEXT) {}
    float x = 0.0f, y = 0.0f;
    int32_t font = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFu;
    float alpha = 1.0f;
    float xorigin = 0.0f, yorigin = 0.0f;
    int32_t origin = 0;
    std::string text;
    int32_t alignment = 0;
    float charSpacing = 0.0f, lineSpacing = 0.0f, paragraphSpacing = 0.0f;
    float frameWidth = -1.0f, frameHeight = -1.0f;
    bool wrap = false;
    int32_t wrapMode = 0;
};

// One effect parameter: kind 1 numbers, kind 4 texts.
struct CLayerEffectParam {
    std::string name;
    int32_t kind = 0;
    std::vector<float> numbers;
    std::vector<std::string> texts;
    int32_t ValueCount() const { return static_cast<int32_t>(kind == 4 ? texts.size() : numbers.size()); }
};

struct CLayerEffectInfo {
    std::string type;
    bool singleLayer = true;
    std::vector<CLayerEffectParam> params;
};

struct CLayer {
    CLayer();
    ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    int32_t id = -1;
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    bool destroying = false;
    bool dynamic = false;
    int32_t kind = LAYER_KIND_WORLD;
    std::string name;
    RValue beginScript;
    RValue endScript;
    bool effectActive = true;
    bool effectEnabled = true;
    RValue effect;
    CLayerEffectInfo* effectInfo = nullptr;  // owned
    int32_t shader = -1;
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t elementCount = 0;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;

    // True for a script index (a number of 0 and above) or a method.
    bool HasBeginScript() const;
    bool HasEndScript() const;
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
};

// The layer bookkeeping of a room.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    IntHashMap<CLayer> layerTable;
    IntHashMap<CLayerElement> elementTable;
    CLayerElement* elementCache = nullptr;
    IntHashMap<CLayerInstanceElement> instanceTable;
    std::vector<int32_t> sequenceElementIds;
    std::vector<int32_t> effectLayerIds;
};

// --- Pools and counters ---

// Takes a reset record of a kind from its pool.
CLayer* Layer_Alloc();
CLayerElement* Layer_AllocElement(uint32_t kind);
// Resets a record and returns it to its pool (a layer's elements must be gone).
void Layer_Free(CLayer* layer);
void Layer_FreeElement(CLayerElement* element);
// The records a pool holds in its free list (tests and the pool check).
int32_t Layer_PoolFreeCount(uint32_t kind);  // 0: layers
// The layer counter, the id floor and the element counter.
int32_t Layer_LastId();
void Layer_SetIdFloor(int32_t id);
int32_t Layer_IdFloor();
int32_t Layer_NextElementId();
int32_t Layer_TakeElementId();
// The global tilemap mask (ANDed with each tilemap's draw mask).
uint32_t Layer_GlobalTileMask();
void Layer_SetGlobalTileMask(uint32_t mask);

// --- Look-ups ---

CLayer* Layer_FindById(CRoom* room, int32_t id);
// Case-insensitive; the layer nearest the front of the list.
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
CLayerElement* Layer_FindElement(CRoom* room, int32_t elementId, CLayer** outLayer = nullptr);
CLayerInstanceElement* LayerInstanceMap_Find(CRoom* room, int32_t instanceId);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);

// --- Creating, moving and removing ---

// A layer by the layer order rule; with no room the layer is unattached.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind);
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
// Files a layer in the room's list by the order rule and in its table.
void Layer_InsertLayer(CRoom* room, CLayer* layer);
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool makeRuntime);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool makeRuntime,
                                bool dynamicOnly);
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t order = 0);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool dropPending);
void Layer_RemoveElementById(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance,
                             bool dropPending);
void Layer_RemoveElementDeferred(CRoom* room, CLayerElement* element, bool destroyEmptyLayer, bool destroyInstance,
                                 bool dropPending);
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CInstance* instance);
void Layer_Destroy(CRoom* room, int32_t layerId);
// The cells a tilemap of that size holds: a negative size counts as 0, the
// product is taken without overflow; -1 when it is above the largest map
// (LAYER_MAX_TILEMAP_CELLS).
constexpr int64_t LAYER_MAX_TILEMAP_CELLS = int64_t{1} << 27;
int64_t Layer_TilemapCellCount(int32_t width, int32_t height);
// A size below 1 becomes 1; the overlapping top-left cells are kept. False
// (and no change) when the new size is above the largest map.
bool Layer_ResizeTilemap(CLayerTilemapElement* tilemap, int32_t width, int32_t height);
void Layer_RepositionInstanceElement(CRoom* room, CInstance* instance);
// Unlinks an element from its layer's list (count − 1), tables untouched.
void Layer_UnlinkElement(CLayer* layer, CLayerElement* element);

// --- Pending removal ---

// Marks an element for removal at the end of the frame stage.
void Layer_MarkForRemoval(CLayerElement* element);
bool Layer_IsPendingRemoval(const CLayerElement* element);
// The stage clean-up: removes every marked element from the room.
void Layer_RemovePendingElements(CRoom* room);

// --- Rooms across start and end ---

void Layer_CreateSequenceInstance(CRoom* room, CLayer* layer, CLayerElement* element);
void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element);
void Layer_CreateRoomRuntime(CRoom* room);
void Layer_ReleaseRoomRuntime(CRoom* room);
void Layer_ClearRoomLayers(CRoom* room);
void Layer_ParkNonWorldLayers(CRoom* room);
void Layer_RestoreParkedLayers(CRoom* room);
int32_t Layer_ParkedCount();
void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source);
// Every layer of the room back to its pools (the room is being freed).
void Layer_FreeRoomLayers(CRoom* room);
// Moves layers by their speeds each step.
void Layer_StepRoom(CRoom* room);

// The instance that layer scripts run as (null until a layer gets a script).
CInstance* Layer_ScriptInstance();
void Layer_EnsureScriptInstance();
void Layer_DropScriptInstance();

// Expands a run-length coded tile stream into `count` words of `out`; never
// writes past them, never reads past `available` bytes. Returns the words the
// packets stand for; `read` gets the bytes used. Reports a mismatch on the
// debug console.
int64_t Layer_DecodeTileStream(const uint8_t* stream, uint64_t available, uint32_t* out, uint32_t count,
                               uint64_t* read = nullptr, bool* overran = nullptr);

// Game end: every parked layer and the script instance go, the counters
// and pools start again.
void Layer_ResetAll();
// Process exit: the pools free every record.
void Layer_FreePools();

// Run-time changes of the frame loop's stage clean-up.
void Layer_ProcessStageChanges(CRoom* room, std::vector<CInstance*>* waiting, std::vector<CInstance*>* depthChanged);
