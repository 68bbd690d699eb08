// Room layers: loading them from room entries (orders, tile streams, effect
// settings, damaged records), keeping them in step with instances, carrying
// GUI layers across rooms, and the layer built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/global_variables.h"
#include "runner/startup.h"
#include "runtime/builtin_variables.h"
#include "runtime/function_registry.h"
#include "runtime/instance_variables.h"
#include "runtime/instance.h"
#include "runtime/array.h"
#include "world/instance_builtins.h"
#include "world/instance_lists.h"
#include "world/world_loaders.h"
#include "world/instance_operations.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"
#include "world/pending_changes.h"
#include "layer_world_fixture.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::CallByName;
using brennik::test::RaisedByName;
using brennik::test::Value;

std::vector<std::string> Names(CRoom* room)
{
    std::vector<std::string> names;
    for (CLayer* l = room->Layers().first; l != nullptr; l = l->next) names.push_back(l->name);
    return names;
}

std::vector<std::string> ElementNames(const CLayer* layer)
{
    std::vector<std::string> names;
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next) names.push_back(e->name);
    return names;
}

LayerAssetRecord Sprite(const std::string& name)
{
    // sprite, x, y, xscale, yscale, colour, speed, speed type, index, angle
    return {name, {3, 10, 20, 0x3F800000, 0x3F800000, 0x80FF0000, 0x3F800000, 0, 0, 0}, ""};
}

double Num(const Value& v) { return RValue_ToReal(v.get()); }
int32_t RefIndex(const Value& v) { return static_cast<int32_t>(v->i64 & 0xFFFFFFFF); }

class LayersTest : public brennik::test::LayerWorldTest {
protected:
    // A room of entry version 2 holding the layers.
    void AddRoom(std::vector<LayerEntry> layers, std::vector<PlacedInstanceEntry> instances = {}, int16_t version = 2)
    {
        m_writer.AddRoom({.name = "r" + std::to_string(m_rooms++),
                          .entryVersion = version,
                          .instances = std::move(instances),
                          .layers = std::move(layers)});
    }

    CLayer* Named(CRoom* room, const char* name) { return Layer_FindByName(room, name); }

    int32_t m_rooms = 0;
};

// --- Loading ---

TEST_F(LayersTest, StoredLayersStandByDepthAndElementsReverseTheirReadOrder)
{
    LayerEntry assets{.name = "Assets", .id = 3, .type = 3, .depth = 100};
    assets.sprites = {Sprite("A"), Sprite("B"), Sprite("C")};
    AddRoom({assets, {.name = "Front", .id = 4, .type = 2, .depth = -50}, {.name = "Back", .id = 5, .type = 2, .depth = 100}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;

    CRoom* stored = Room_Get(0);
    EXPECT_EQ(Names(stored), (std::vector<std::string>{"Front", "Assets", "Back"}));
    EXPECT_EQ(ElementNames(Named(stored, "Assets")), (std::vector<std::string>{"C", "B", "A"}));
    auto* a = static_cast<CLayerSpriteElement*>(Named(stored, "Assets")->last);
    EXPECT_EQ(a->x, 10.0f);
    EXPECT_EQ(a->blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(a->alpha, 128.0f / 255.0f);
    EXPECT_EQ(Layer_IdFloor(), 5);

    CRoom* room = EnterRoom(0);
    EXPECT_EQ(Names(room), (std::vector<std::string>{"Front", "Assets", "Back"}));
    EXPECT_EQ(ElementNames(Named(room, "Assets")), (std::vector<std::string>{"A", "B", "C"}))
        << "a run-time copy lists elements in data-file order";
}

TEST_F(LayersTest, InstanceLayerBindsPlacedInstancesAndDropsMissingOnes)
{
    // Two property entries without an effect: the type block starts at 72.
    LayerEntry instances{.name = "Instances", .id = 1, .type = 2, .depth = 0,
                         .properties = {{0, "p", "1"}, {0, "q", "2"}}, .instances = {100001, 100002, 100099}};
    AddRoom({instances}, {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Named(Room_Get(0), "Instances")->elementCount, 3);
    EXPECT_EQ(Named(Room_Get(0), "Instances")->effectInfo, nullptr);

    CRoom* room = EnterRoom(0);
    CLayer* layer = Named(room, "Instances");
    ASSERT_EQ(layer->elementCount, 2) << "the placement of a missing instance is gone";
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        ASSERT_NE(ie->instance, nullptr);
        EXPECT_EQ(ie->instance->m_layer, layer->id);
        EXPECT_TRUE(ie->instance->m_instFlags & INSTANCE_FLAG_ON_LAYER);
        ids.push_back(ie->instanceId);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002}));
}

TEST_F(LayersTest, RoomsBeforeEntryVersionTwoHaveNoLayers)
{
    AddRoom({{.name = "Instances", .id = 1}}, {}, 1);
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Room_Get(0)->Layers().count, 0);
}

TEST_F(LayersTest, TilemapStreamsDecodeIntoTheirCells)
{
    LayerEntry tiles{.name = "Tiles", .id = 1, .type = 4, .tileset = 0, .tilemapWidth = 4, .tilemapHeight = 2};
    tiles.tileStream = {0x02, 1, 0, 0, 0, 2, 0, 0, 0, 0x85, 3, 0, 0, 0};
    LayerEntry encoded{.name = "Encoded", .id = 2, .type = 4, .tileset = 0, .tilemapWidth = 3, .tilemapHeight = 3};
    const std::vector<uint32_t> cells = {7, 7, 7, 1, 2, 3, 9, 9, 4};
    encoded.tileStream = EncodeTileStream(cells);
    LayerEntry none{.name = "None", .id = 3, .type = 4, .tileset = -1};
    AddRoom({tiles, encoded, none});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    auto* t = static_cast<CLayerTilemapElement*>(Named(room, "Tiles")->first);
    EXPECT_EQ(t->cells, (std::vector<uint32_t>{1, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(t->name, "Tiles");
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(Named(room, "Encoded")->first)->cells, cells);
    EXPECT_EQ(Named(room, "None")->elementCount, 0) << "a negative tileset makes no tilemap";
}

TEST_F(LayersTest, TileDecoderNeverWritesPastItsCells)
{
    struct Case {
        std::vector<uint8_t> stream;
        uint32_t count;
        std::vector<uint32_t> cells;
        int64_t produced;
        bool overran;
    };
    const Case cases[] = {
        {{0x87, 5, 0, 0, 0}, 8, {5, 5, 5, 5, 5, 5, 5, 5}, 8, false},
        {{0x84, 6, 0, 0, 0}, 4, {6, 6, 6, 6}, 5, false},         // the last run stands for one word too many
        {{0x00, 0x81, 2, 0, 0, 0}, 2, {2, 2}, 2, false},          // an empty literal packet
        {{0x03, 1, 0, 0, 0, 2, 0}, 3, {1, 0xDEADu, 0xDEADu}, 1, true},  // the stream ends inside a packet
        {{0x81, 1, 0, 0, 0}, 4, {1, 1, 0xDEADu, 0xDEADu}, 2, true},      // the stream stops short
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out(c.count + 1, 0xDEADu);
        bool overran = false;
        const int64_t produced = Layer_DecodeTileStream(c.stream.data(), c.stream.size(), out.data(), c.count, nullptr, &overran);
        EXPECT_EQ(produced, c.produced);
        EXPECT_EQ(overran, c.overran);
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), c.cells);
        EXPECT_EQ(out.back(), 0xDEADu) << "nothing past the cells";
    }
}

TEST_F(LayersTest, EffectPropertiesBecomeParameters)
{
    LayerEntry fx{.name = "Fx", .id = 1, .type = 3, .effectType = "_filter_tint"};
    fx.properties = {{1, "colour", "#FF0000FF"}, {1, "colour", "#80"}, {0, "n", "0x10"},
                     {2, "tex", "noise.png"},  {2, "sampler", "spr_noise"}, {0, "n2", "1.5"},
                     {0, "n2", "2"},           {0, "colour", "3"}, {0, "bad", "abc"}};
    LayerEntry effect{.name = "Effect", .id = 2, .type = 6, .effectType = "_filter_tint", .properties = {{0, "a", "1"}}};
    AddRoom({fx, effect});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    const CLayerEffectInfo* info = Named(Room_Get(0), "Fx")->effectInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, "_filter_tint");
    EXPECT_TRUE(info->singleLayer);
    ASSERT_EQ(info->params.size(), 6u) << "one parameter per run of equal names; a name that returns starts another";
    EXPECT_EQ(info->params[0].numbers,
              (std::vector<float>{1, 0, 0, 1, 128.0f / 255.0f, 0, 0, 0}));
    EXPECT_EQ(info->params[1].numbers, (std::vector<float>{16}));
    EXPECT_EQ(info->params[2].kind, 4);
    EXPECT_EQ(info->params[2].texts, (std::vector<std::string>{"spr_noise"}));
    EXPECT_EQ(info->params[3].numbers, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(info->params[4].name, "colour");
    EXPECT_EQ(info->params[5].numbers, (std::vector<float>{0})) << "a text that is not a number reads as 0";
    EXPECT_FALSE(Named(Room_Get(0), "Effect")->effectInfo->singleLayer);
}

TEST_F(LayersTest, DamagedLayerRecordsEndTheLoad)
{
    struct Case {
        const char* what;
        LayerEntry layer;
    };
    LayerEntry negative{.name = "T", .id = 1, .type = 4, .tileset = 0, .tilemapWidth = -2, .tilemapHeight = 2};
    LayerEntry huge{.name = "T", .id = 1, .type = 4, .tileset = 0, .tilemapWidth = 0x10000, .tilemapHeight = 0x10000};
    huge.tileStream = {0xFF, 1, 0, 0, 0};
    LayerEntry shortStream{.name = "T", .id = 1, .type = 4, .tileset = 0, .tilemapWidth = 64, .tilemapHeight = 64};
    shortStream.tileStream = {0x81, 1, 0, 0, 0};
    LayerEntry instances{.name = "I", .id = 1, .type = 2, .instances = {1}};
    const Case cases[] = {{"negative tilemap size", negative}, {"huge tilemap", huge}, {"short stream", shortStream}};
    for (const Case& c : cases) {
        m_writer = DataFileWriter();
        m_writer.header.roomOrder = {0};
        m_writer.AddRoom({.name = "r", .entryVersion = 2, .layers = {c.layer}});
        EXPECT_FALSE(LoadWorld()) << c.what;
        EXPECT_NE(m_loadError.find("in chunk ROOM"), std::string::npos) << c.what << ": " << m_loadError;
        World_FreeLoaded();
    }
    // A layer count far past the file.
    m_writer = DataFileWriter();
    m_writer.header.roomOrder = {0};
    m_writer.AddRoom({.name = "r", .entryVersion = 2, .layers = {instances}});
    m_writer.Damage("ROOM", [](std::vector<uint8_t>& file, const ChunkPlace& place) {
        const uint32_t entry = brennik::test::ReadU32(file, place.payload + 4);
        const uint32_t list = brennik::test::ReadU32(file, entry + DataLayout::Room::kLayers);
        brennik::test::WriteU32(file, list, 0x7FFFFFFF);
    });
    EXPECT_FALSE(LoadWorld());
    EXPECT_NE(m_loadError.find("Bad room layer count in chunk ROOM"), std::string::npos) << m_loadError;
}

// --- Run-time layers ---

TEST_F(LayersTest, InstancesFollowTheirDepthOnDynamicLayers)
{
    AddRoom({});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    CInstance* a = room->CreateInstanceAtDepth(0, 0, 50.7f, 0);
    CInstance* b = room->CreateInstanceAtDepth(0, 0, 50.2f, 0);
    CLayer* layer = Layer_FindById(room, a->m_layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->dynamic);
    EXPECT_EQ(layer->depth, 50);
    EXPECT_EQ(b->m_layer, a->m_layer);

    Instance_Destroy(b, false);
    room->RemoveDestroyedInstances(false);
    ASSERT_EQ(layer->elementCount, 1);

    PendingChangeLists& pending = PendingChanges_Get();
    a->m_depth = 60.0f;
    pending.depthChanged.push_back(a);
    Layer_ProcessStageChanges(room, &pending.waitingForLayer, &pending.depthChanged);
    EXPECT_EQ(Layer_FindById(room, a->m_layer), layer) << "the whole layer follows a small move";
    EXPECT_EQ(layer->depth, 60);

    const int32_t before = layer->id;
    a->m_depth = 100.0f;
    pending.depthChanged.push_back(a);
    Layer_ProcessStageChanges(room, &pending.waitingForLayer, &pending.depthChanged);
    EXPECT_NE(a->m_layer, before);
    EXPECT_EQ(Layer_FindById(room, before), nullptr) << "the emptied dynamic layer is gone";
    EXPECT_EQ(Layer_FindById(room, a->m_layer)->depth, 100);

    CLayerElement* sprite = Layer_AllocElement(LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(Layer_AddElementAtDepth(room, 7, sprite, false, false), -1);
    EXPECT_EQ(Layer_FindAtDepth(room, 7, false), nullptr);
    Layer_FreeElement(sprite);
}

TEST_F(LayersTest, RemovalsDestroyEmptiedDynamicLayersAndNeverTouchPooledRecords)
{
    AddRoom({{.name = "Named", .id = 1, .type = 2, .depth = 5}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    const int32_t onNamed = Layer_AddElementAtDepth(room, 5, Layer_AllocElement(LAYER_ELEMENT_SPRITE), false, false);
    const int32_t onDynamic = Layer_AddElementAtDepth(room, 9, Layer_AllocElement(LAYER_ELEMENT_SPRITE), false, true);
    const int32_t dynamicId = Layer_FindElement(room, onDynamic)->layer->id;
    Layer_RemoveElementById(room, onNamed, true, false, true);
    Layer_RemoveElementById(room, onDynamic, true, false, true);
    EXPECT_NE(Named(room, "Named"), nullptr) << "a named layer stays when emptied";
    EXPECT_EQ(Layer_FindById(room, dynamicId), nullptr);

    // An instance element marked by a destroy built-in, then taken off its
    // layer: the stage clean-up must not remove the pooled record again.
    CInstance* i = room->CreateInstanceAtDepth(0, 0, 5.0f, 0);
    CLayerElement* e = LayerInstanceMap_Find(room, i->m_id);
    ASSERT_NE(e, nullptr);
    Layer_MarkForRemoval(e);
    room->RemoveInstanceFromLayer(i);
    CInstance* j = room->CreateInstanceAtDepth(0, 0, 5.0f, 0);  // takes the pooled record back
    Layer_RemovePendingElements(room);
    ASSERT_NE(Layer_FindById(room, j->m_layer), nullptr);
    ASSERT_NE(LayerInstanceMap_Find(room, j->m_id), nullptr);
    EXPECT_EQ(LayerInstanceMap_Find(room, j->m_id)->instance, j);

    // Destroying a layer destroys the instances on it.
    const int32_t layer = j->m_layer;
    Layer_Destroy(room, layer);
    EXPECT_TRUE(j->m_instFlags & INSTANCE_FLAG_DESTROYED);
    EXPECT_EQ(Layer_FindById(room, layer), nullptr);
}

TEST_F(LayersTest, TilemapsResizeKeepingTheirTopLeftCells)
{
    CLayerTilemapElement map;
    map.width = 3;
    map.height = 2;
    map.cells = {1, 2, 3, 4, 5, 6};
    Layer_ResizeTilemap(&map, 2, 4);
    EXPECT_EQ(map.cells, (std::vector<uint32_t>{1, 2, 4, 5, 0, 0, 0, 0}));
    Layer_ResizeTilemap(&map, 0, 0);
    EXPECT_EQ(map.width, 1);
    EXPECT_EQ(map.height, 1);
    EXPECT_EQ(map.cells, (std::vector<uint32_t>{1}));
}

TEST_F(LayersTest, IntHashMapGrowsOnTheSixthInsertion)
{
    IntHashMap<int> table;
    int values[8] = {};
    for (int k = 0; k < 5; ++k) table.Insert(k * 7 - 3, &values[k]);
    EXPECT_EQ(table.Capacity(), 8);
    table.Insert(99, &values[5]);
    EXPECT_EQ(table.Capacity(), 16);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(table.Find(k * 7 - 3), &values[k]);
    table.Remove(4);
    table.Remove(5);  // never a key
    EXPECT_EQ(table.Find(4), nullptr);
    EXPECT_EQ(table.Find(11), &values[2]);
    EXPECT_EQ(table.Find(99), &values[5]);
    EXPECT_EQ(table.Count(), 5);
}

TEST_F(LayersTest, LayersScrollEveryStepVisibleOrNot)
{
    AddRoom({{.name = "Sky", .id = 1, .type = 3, .hspeed = 2.0f, .visible = false}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    room->StepLayers();
    room->StepLayers();
    EXPECT_EQ(Named(room, "Sky")->x, 4.0f);
}

TEST_F(LayersTest, InstancesCreatedOnLayersAndMovedByTheirLayerVariable)
{
    AddRoom({{.name = "Instances", .id = 1, .type = 2, .depth = 10}, {.name = "Other", .id = 2, .type = 2, .depth = 20}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    Value made = CallByName("instance_create_layer", {Value::Real(0), Value::Real(0), Value::String("instances"), Value::Real(0)});
    CInstance* i = InstanceIdMap_Find(RefIndex(made));
    ASSERT_NE(i, nullptr);
    CLayer* instances = Named(room, "Instances");
    EXPECT_EQ(i->m_layer, instances->id);
    EXPECT_EQ(i->m_depth, 10.0f);
    EXPECT_EQ(LayerInstanceMap_Find(room, i->m_id)->layer, instances);

    EXPECT_NE(RaisedByName("instance_create_layer", {Value::Real(0), Value::Real(0), Value::String("nope"), Value::Real(0)}), "");

    const int32_t layerVar = Variable_BuiltIn_Find("layer");
    Value other = Value::Ref(REFTYPE_LAYER, Named(room, "Other")->id);
    Variable_BuiltIn_Set(i, layerVar, ARRAY_INDEX_NONE, other.get());
    EXPECT_EQ(LayerInstanceMap_Find(room, i->m_id)->layer, Named(room, "Other"));
    EXPECT_EQ(instances->elementCount, 0);

    Value gui = CallByName("layer_create", {Value::Real(0), Value::String("my_gui_layer")});
    Value guiRef = Value::Ref(REFTYPE_LAYER, RefIndex(gui));
    Variable_BuiltIn_Set(i, layerVar, ARRAY_INDEX_NONE, guiRef.get());
    Value onUi = Value::Undefined();
    ASSERT_TRUE(Variable_BuiltIn_Get(i, Variable_BuiltIn_Find("on_ui_layer"), ARRAY_INDEX_NONE, onUi.get()));
    EXPECT_EQ(Num(onUi), 1.0);
}

// --- Room changes ---

TEST_F(LayersTest, GuiLayersSurviveRoomChangesWhileWorldLayersAreRebuilt)
{
    AddRoom({{.name = "World", .id = 1, .type = 2}});
    AddRoom({});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    const int32_t gui = RefIndex(CallByName("layer_create", {Value::Real(5), Value::String("hud_gui_layer")}));
    CLayer* guiLayer = Layer_FindById(room, gui);
    ASSERT_NE(guiLayer, nullptr);
    EXPECT_EQ(guiLayer->kind, LAYER_KIND_GUI);
    CLayerElement* sprite = Layer_AllocElement(LAYER_ELEMENT_SPRITE);
    const int32_t spriteId = Layer_AddElement(room, guiLayer, sprite, true);
    Named(room, "World")->x = 33.0f;

    // Room end and the next room's start, in the order the room flow keeps.
    for (int32_t next : {1, 0}) {
        Layer_ParkNonWorldLayers(m_running);
        Layer_ReleaseRoomRuntime(m_running);
        Room_SetCurrent(nullptr);
        delete m_running;
        m_running = nullptr;
        room = EnterRoom(next);
        Layer_RestoreParkedLayers(room);
        Layer_CreateRoomRuntime(room);
        CLayer* kept = Layer_FindById(room, gui);
        ASSERT_NE(kept, nullptr) << "room " << next;
        EXPECT_EQ(Layer_FindElement(room, spriteId), sprite);
    }
    EXPECT_EQ(Named(room, "World")->x, 0.0f) << "world layers come again from the stored room";
    EXPECT_EQ(Layer_ParkedCount(), 0);
}

TEST_F(LayersTest, TargetRoomBuiltInsChangeTheStoredRoom)
{
    AddRoom({{.name = "Here", .id = 1, .type = 2}});
    AddRoom({{.name = "There", .id = 2, .type = 2, .depth = 40}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    CallByName("layer_set_target_room", {Value::Real(1)});
    EXPECT_EQ(Num(CallByName("layer_get_depth", {Value::String("there")})), 40.0);
    CallByName("layer_add_instance", {Value::String("There"), Value::Real(100005)});
    CLayerInstanceElement* e = LayerInstanceMap_Find(Room_Get(1), 100005);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->layer, Named(Room_Get(1), "There"));
    CallByName("layer_reset_target_room");
    EXPECT_EQ(Num(CallByName("layer_exists", {Value::String("There")})), 0.0);
}

// --- Built-ins ---

TEST_F(LayersTest, LayerCreateNumbersAboveTheStoredIds)
{
    AddRoom({{.name = "Seven", .id = 7, .type = 2, .depth = 100}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    const int32_t first = RefIndex(CallByName("layer_create", {Value::Real(100)}));
    const int32_t second = RefIndex(CallByName("layer_create", {Value::Real(100)}));
    EXPECT_EQ(first, 8);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(Layer_FindById(room, 8)->name, "_layer_8");
    EXPECT_EQ(Layer_FindById(room, 9)->name, "_layer_9");
    EXPECT_EQ(Names(room), (std::vector<std::string>{"Seven", "_layer_8", "_layer_9"}));
    EXPECT_EQ(RaisedByName("layer_create"), "layer_create() - must have at least 1 argument");
}

TEST_F(LayersTest, LayerQueriesAndTheirErrors)
{
    AddRoom({{.name = "MixedCase", .id = 1, .type = 2, .depth = 100}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    EXPECT_EQ(Num(CallByName("layer_exists", {Value::String("MIXEDCASE")})), 1.0);
    EXPECT_EQ(Num(CallByName("layer_exists", {Value::Real(-5)})), 0.0);

    room->CreateInstanceAtDepth(0, 0, 200.0f, 0);  // a dynamic layer at 200
    Value all = CallByName("layer_get_all");
    ASSERT_EQ(all.kind(), VALUE_ARRAY);
    EXPECT_EQ(Array_Length(all->arr), 1) << "dynamic layers are never listed";
    Value atDepth = CallByName("layer_get_id_at_depth", {Value::Real(200)});
    ASSERT_EQ(Array_Length(atDepth->arr), 1);
    EXPECT_EQ(RefIndex(Value::Ref(REFTYPE_LAYER, 0)), 0);
    EXPECT_EQ(static_cast<int32_t>(atDepth->arr->items[0].i64 & 0xFFFFFFFF), -1);

    CallByName("layer_force_draw_depth", {Value::Bool(true), Value::Real(20000)});
    EXPECT_EQ(Num(CallByName("layer_get_forced_depth")), 16000.0);
    CallByName("layer_force_draw_depth", {Value::Bool(false), Value::Real(0)});

    const int32_t gui = RefIndex(CallByName("layer_create", {Value::Real(0), Value::String("gui_layer")}));
    EXPECT_EQ(RaisedByName("layer_depth", {Value::Real(gui), Value::Real(5)}), "Can't set depth on a UI layer");
    EXPECT_EQ(RaisedByName("layer_script_begin", {Value::Real(gui), Value::String("script")}),
              "layer_script_begin :: invalid script reference");
    EXPECT_EQ(RaisedByName("layer_get_id", {}), "layer_get_id() - takes a single argument");
}

TEST_F(LayersTest, LayerVisibilityAndActivationByLayer)
{
    AddRoom({{.name = "World", .id = 1, .type = 2, .instances = {100001, 100002}}},
            {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    CallByName("layer_set_visible", {Value::String("World"), Value::Bool(false)});
    EXPECT_FALSE(InstanceIdMap_Find(100001)->m_instFlags & INSTANCE_FLAG_DEACTIVATED);

    CallByName("instance_deactivate_layer", {Value::String("World")});
    EXPECT_TRUE(InstanceIdMap_Find(100001)->m_instFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_TRUE(InstanceIdMap_Find(100002)->m_instFlags & INSTANCE_FLAG_DEACTIVATED);
    InstanceIdMap_Find(100002)->m_instFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    CallByName("instance_deactivate_layer", {Value::String("World")});
    EXPECT_FALSE(InstanceIdMap_Find(100002)->m_instFlags & INSTANCE_FLAG_DEACTIVATED)
        << "the walk stops at the first instance already deactivated";
    room->ApplyActivationChanges();
    PendingChanges_Get().activationChanged.clear();
}

}  // namespace
