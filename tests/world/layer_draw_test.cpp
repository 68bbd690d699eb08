// Layer drawing over a loaded room: the order layers are drawn in, which
// pass draws which kind, which instances are drawn, the event context the
// layer hooks see and the single-instance shortcut. The layer effect hook
// records what ran, layer by layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/display_gui.h"
#include "runner/room_draw.h"
#include "runtime/instance.h"
#include "world/draw/layer_draw.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

void ADraw(KVObjectBase* self, KVObjectBase*) { Trace().push_back("Draw " + Tag(Self(self))); }
void BGui(KVObjectBase* self, KVObjectBase*) { Trace().push_back("GUI " + Tag(Self(self))); }

void RecordHook(CLayer* layer, const char* method, int32_t type, int32_t number)
{
    const CurrentEvent& e = Event_Current();
    Trace().push_back(std::string(method) + " " + layer->name + " " + std::to_string(e.type) + "/" +
                      std::to_string(e.number) + (e.type == type && e.number == number ? "" : " (context wrong)"));
}

class LayerDrawTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        RoomDraw_ResetState();
        Layer_DropScriptInstance();
        LayerDraw_Hooks() = LayerDrawHooks{};
        LayerDraw_Hooks().callEffect = &RecordHook;
        Trace().clear();
    }
    void TearDown() override
    {
        LayerDraw_Hooks() = LayerDrawHooks{};
        Trace().clear();
        WorldTest::TearDown();
    }

    // A (Draw) placed on "Back" at depth 100 and "Front" at -100; B (Draw
    // GUI) on "Front"; a view-space UI layer at depth 0; every layer with an
    // effect, so that its hooks run.
    CRoom* Build()
    {
        const int32_t draw = AddEvent("bsl_Object_A_Draw_0", &ADraw);
        const int32_t gui = AddEvent("bsl_Object_B_Draw_64", &BGui);
        m_writer.AddObject({.name = "A", .events = {{EVENT_DRAW, 0, draw}}});
        m_writer.AddObject({.name = "B", .events = {{EVENT_DRAW, 64, gui}}});
        m_writer.AddRoom({.name = "r",
                          .entryVersion = 2,
                          .instances = {{.object = 0, .id = 100001}, {.object = 0, .id = 100002},
                                        {.object = 1, .id = 100003}},
                          .layers = {{.name = "Back", .id = 1, .type = 2, .depth = 100, .instances = {100001}},
                                     {.name = "Front", .id = 2, .type = 2, .depth = -100, .instances = {100002, 100003}}}});
        m_writer.header.lastInstanceId = 100010;
        EXPECT_TRUE(LoadWorld()) << m_loadError;
        CRoom* room = EnterRoom(0);
        Layer_Create(room, 0, "UI", LAYER_KIND_GUI);
        Layer_Create(room, 0, "Display", LAYER_KIND_GUI_DISPLAY);
        for (CLayer* l = room->Layers().first; l != nullptr; l = l->next) RValue_SetReal(&l->effect, 1);
        Trace().clear();
        return room;
    }
};

TEST_F(LayerDrawTest, RoomLayersDrawDeepestFirstThenViewSpaceLayersAndTheGuiKindOnlyInTheGuiPass)
{
    Build();
    Layer_DrawAll(LAYER_MASK_ROOM);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"layer_begin Back 8/0", "Draw A#100001", "layer_end Back 8/0",
                                                 "layer_begin Front 8/0", "Draw A#100002", "layer_end Front 8/0",
                                                 "layer_begin UI 8/0", "layer_end UI 8/0"}));
    Trace().clear();
    Layer_DrawAll(LAYER_MASK_GUI);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"layer_begin Display 8/0", "layer_end Display 8/0"}));
}

TEST_F(LayerDrawTest, AnInstanceLeftToItsSequenceOrHiddenIsNotDrawn)
{
    CRoom* room = Build();
    CInstance* front = room->m_pFirstActive;
    while (front != nullptr && front->m_id != 100002) front = front->m_pNext;
    ASSERT_NE(front, nullptr);
    struct Case {
        uint32_t set, clear;
        bool drawn;
    };
    const Case cases[] = {
        {0x800000 | INSTANCE_FLAG_DRAWN_BY_SEQUENCE, 0, false},  // both bits 23 and 24
        {0x800000, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, true},       // bit 23 alone
        {0, INSTANCE_FLAG_VISIBLE | 0x800000, false},            // invisible
    };
    const uint32_t original = front->m_instFlags;
    for (const Case& c : cases) {
        front->m_instFlags = (original | c.set) & ~c.clear;
        Trace().clear();
        Layer_DrawAll(LAYER_MASK_ROOM);
        bool seen = false;
        for (const std::string& line : Trace()) seen |= line == "Draw A#100002";
        EXPECT_EQ(seen, c.drawn) << std::hex << front->m_instFlags;
    }
    front->m_instFlags = original;
}

TEST_F(LayerDrawTest, ASingleHandlerWalksOnlyItsLayerUntilALayerScriptExists)
{
    Build();
    // Only B handles Draw GUI, and it has one instance: only its layer's hooks.
    Layer_PerformDrawEvent(CullRect{0, 0, 640, 480}, EVENT_DRAW, 64, LAYER_MASK_ROOM);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"layer_begin Front 8/64", "GUI B#100003", "layer_end Front 8/64"}));

    // Once the layer-script instance exists every layer of the mask is walked.
    Layer_EnsureScriptInstance();
    Trace().clear();
    Layer_PerformDrawEvent(CullRect{0, 0, 640, 480}, EVENT_DRAW, 64, LAYER_MASK_ROOM);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"layer_begin Back 8/64", "layer_end Back 8/64",
                                                 "layer_begin Front 8/64", "GUI B#100003", "layer_end Front 8/64",
                                                 "layer_begin UI 8/64", "layer_end UI 8/64"}));
    Layer_DropScriptInstance();
}

void CEvent(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back(std::to_string(Event_Current().number) + " " + Tag(Self(self)));
}

TEST_F(LayerDrawTest, WithViewsOnAndNoneVisibleTheRoomIsNotDrawnButPreDrawPostDrawAndTheGuiPassRun)
{
    m_writer.AddObject({.name = "C",
                        .events = {{EVENT_DRAW, 0, AddEvent("bsl_Object_C_Draw_0", &CEvent)},
                                   {EVENT_DRAW, 76, AddEvent("bsl_Object_C_Draw_76", &CEvent)},
                                   {EVENT_DRAW, 77, AddEvent("bsl_Object_C_Draw_77", &CEvent)},
                                   {EVENT_DRAW, 64, AddEvent("bsl_Object_C_Draw_64", &CEvent)}}});
    m_writer.AddRoom({.name = "r",
                      .entryVersion = 2,
                      .instances = {{.object = 0, .id = 100001}},
                      .layers = {{.name = "Only", .id = 1, .type = 2, .depth = 0, .instances = {100001}}}});
    m_writer.header.lastInstanceId = 100010;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    room->m_enableViews = true;
    for (RoomView& v : room->m_views) v.visible = false;
    AppSurface_Settings().enabled = false;  // no device here: straight to the back buffer
    Trace().clear();
    DrawRoom();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"76 C#100001", "77 C#100001", "64 C#100001"}));

    // A visible view draws the room between Pre Draw and Post Draw.
    room->m_views[0].visible = true;
    Trace().clear();
    DrawRoom();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"76 C#100001", "0 C#100001", "77 C#100001", "64 C#100001"}));
    AppSurface_Settings() = ApplicationSurfaceSettings{};
    RoomDraw_ResetFrameState();
}

}  // namespace
