// The asset tables of the room side as a data file fills them and scripts
// change them: rooms with empty slots and run-time rooms, the option
// constants, tilesets, paths and timelines, their name look-ups, and the
// load errors of damaged entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "assets/background_table.h"
#include "graphics/draw_state.h"
#include "runner/asset_lookup.h"
#include "runner/chunk_loaders.h"
#include "runner/display_gui.h"
#include "runner/room_state.h"
#include "runtime/runner_hooks.h"
#include "world/instance_lists.h"
#include "world/path_asset.h"
#include "world/timeline.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::RaisedMessage;
using brennik::test::Trace;
using brennik::test::WorldTest;

class RoomAssetsTest : public WorldTest {
protected:
    void TearDown() override
    {
        PathAsset_FreeAll();
        TimeLine_FreeAll();
        Background_Clear();
        WorldTest::TearDown();
    }
};

TEST_F(RoomAssetsTest, AZeroRoomOffsetLeavesAnEmptySlotAndAddedRoomsAreOutsideTheOrder)
{
    m_writer.AddRoom({.name = "r0"});
    m_writer.AddRoomGap();
    m_writer.AddRoom({.name = "r2"});
    m_writer.header.roomOrder = {0, 2};
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Room_Get(1), nullptr);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_EQ(Room_Next(2), -1) << "the last of the order";
    EXPECT_EQ(Room_Previous(0), -1) << "the first of the order";

    const int32_t added = Room_AddBlank();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Room_Get(added)->m_name, "__newroom3");
    EXPECT_EQ(Room_Next(added), -1);
    EXPECT_EQ(Room_Previous(added), -1);
    EXPECT_EQ(Room_FindByName("r2"), 2);
    EXPECT_EQ(Room_FindByName("R2"), -1);

    const int32_t copy = Room_Duplicate(2);
    EXPECT_EQ(Room_Get(copy)->m_name, "__newroom4");
    EXPECT_EQ(Room_Duplicate(1), -1) << "an empty source";
    const CRoom* replaced = Room_Get(0);
    EXPECT_TRUE(Room_Assign(0, 2));
    EXPECT_NE(Room_Get(0), replaced);
    EXPECT_EQ(Room_Get(0)->m_name, "r0") << "the target keeps its name";
    EXPECT_FALSE(Room_Assign(1, 2));
    std::vector<int32_t> ids;
    Room_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3, 4}));
}

TEST_F(RoomAssetsTest, OptionConstantsSetTheDrawColourAndVersionAndKeepTheRest)
{
    m_writer.SetOptions(0, 0xFFFFFF,
                        {{"@@DrawColour", "0xFF"}, {"@@VersionMajor", "3"}, {"@@VersionBuild", "12"}, {"greeting", "hi"}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 255u);
    EXPECT_EQ(Option_DrawColour(), 255);
    EXPECT_EQ(Option_GameVersion().major, 3);
    EXPECT_EQ(Option_GameVersion().build, 12);
    EXPECT_EQ(Option_Constants(), (std::vector<std::pair<std::string, std::string>>{{"greeting", "hi"}}));
}

TEST_F(RoomAssetsTest, TheDrawColourResetsToTheOptionAndANewFileStartsWithoutGuiSettings)
{
    m_writer.SetOptions(0, 0xFFFFFF, {{"@@DrawColour", "0xFF"}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    GR_Draw_SetColour(0x8000FF00u);
    GR_Draw_SetAlpha(0.5);
    DrawState_Reset();
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF0000FFu) << "the option's colour, opaque";

    Gui_Settings().width = 320;
    Gui_Settings().maximise = true;
    ChunkLoaders_Reset();
    EXPECT_EQ(Gui_Settings().width, -1);
    EXPECT_FALSE(Gui_Settings().maximise);
    DrawState_Reset();
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u) << "no file, no option colour";
}

TEST_F(RoomAssetsTest, FreeingTheStoredRoomsFreesTheRunningOnes)
{
    m_writer.AddRoom(RoomEntry{.name = "r"});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    Run_ReplaceRoom(2, new CRoom());
    ASSERT_EQ(Run_RoomArrayLength(), 3);
    Room_FreeAll();
    EXPECT_EQ(Run_RoomArrayLength(), 0);
    EXPECT_EQ(Run_GetRoom(2), nullptr);
}

TEST_F(RoomAssetsTest, TilesetsLoadWithEmptySlotsAndOldEntriesHaveNoTileFields)
{
    const int32_t page = m_writer.AddTexturePageEntry(TexturePageEntryFields{.boundingWidth = 64, .boundingHeight = 32});
    m_writer.AddTileSet({.name = "ts_ground", .pageEntry = page, .columns = 4, .frameCount = 2, .tileCount = 3,
                         .sprite = 5, .frames = {1, 2, 3, 4, 5, 6}});
    m_writer.AddTileSetGap();
    m_writer.AddTileSet({.name = "ts_old", .tilesetVersion = 1});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Background_GetCount(), 3);
    const CBackground* ground = Background_Lookup(0);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetWidth(), 64);
    EXPECT_EQ(ground->GetHeight(), 32);
    EXPECT_EQ(ground->m_spriteIndex, 5);
    EXPECT_EQ(ground->FrameTile(2, 1), 6u);
    EXPECT_EQ(Background_GetName(1), std::string("<undefined>"));
    const CBackground* old = Background_Lookup(2);
    ASSERT_NE(old, nullptr);
    for (int32_t field : {old->m_tileWidth, old->m_tileHeight, old->m_tileColumns, old->m_frameCount, old->m_tileCount})
        EXPECT_EQ(field, 0);
    EXPECT_EQ(old->m_spriteIndex, -1);
}

TEST_F(RoomAssetsTest, DamagedEntriesAreLoadErrors)
{
    struct Case {
        const char* what;
        std::function<void(DataFileWriter&)> build;
        std::string tag;
        uint32_t field;  // offset in the first entry, overwritten with `value`
        uint32_t value;
    };
    const Case cases[] = {
        {"frame table past the file", [](DataFileWriter& w) { w.AddTileSet({.name = "t"}); }, "BGND", 56, 0x40000000},
        {"negative tile field", [](DataFileWriter& w) { w.AddTileSet({.name = "t"}); }, "BGND", 24, 0xFFFFFFFF},
        {"path points past the file", [](DataFileWriter& w) { w.AddPath({.name = "p"}); }, "PATH", 16, 0x10000000},
        {"negative point count", [](DataFileWriter& w) { w.AddPath({.name = "p"}); }, "PATH", 16, 0xFFFFFFFF},
        {"moments past the file", [](DataFileWriter& w) { w.AddTimeLine({.name = "t"}); }, "TMLN", 4, 0x10000000},
        {"entry offset past the file", [](DataFileWriter& w) { w.AddTimeLine({.name = "t"}); }, "TMLN", 0, 0},
    };
    for (const Case& c : cases) {
        m_writer = DataFileWriter{};
        c.build(m_writer);
        const uint32_t field = c.field, value = c.value;
        const bool entryOffset = std::strcmp(c.what, "entry offset past the file") == 0;
        m_writer.Damage(c.tag, [=](std::vector<uint8_t>& file, const ChunkPlace& place) {
            uint32_t entry;
            std::memcpy(&entry, file.data() + place.payload + 4, 4);
            if (entryOffset) {
                const uint32_t past = static_cast<uint32_t>(file.size()) + 16;
                std::memcpy(file.data() + place.payload + 4, &past, 4);
                return;
            }
            std::memcpy(file.data() + entry + field, &value, 4);
        });
        EXPECT_FALSE(LoadWorld()) << c.what;
        EXPECT_NE(m_loadError.find(c.tag), std::string::npos) << c.what << ": " << m_loadError;
        PathAsset_FreeAll();
        TimeLine_FreeAll();
        Background_Clear();
    }
}

TEST_F(RoomAssetsTest, PathsLoadComputedAndAHugePrecisionIsALoadErrorNotAHang)
{
    m_writer.AddPath({.name = "pth_loop", .closed = true, .points = {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}}});
    m_writer.AddPathGap();
    m_writer.AddPath({.name = "pth_curve", .kind = 1, .precision = 30, .points = {{0, 0, 100}, {40, 0, 100}, {40, 40, 100}}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    const CPath* loop = PathAsset_Get(0);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Segments().size(), 4u);
    EXPECT_FLOAT_EQ(loop->GetLength(), static_cast<float>(20.0 + std::sqrt(200.0)));
    EXPECT_EQ(PathAsset_Get(1), nullptr);
    EXPECT_EQ(PathAsset_Get(2)->GetPrecision(), 30) << "the stored precision stays";
    EXPECT_EQ(PathAsset_FindByName("pth_curve"), 2);

    m_writer = DataFileWriter{};
    m_writer.AddPath({.name = "pth_bad", .kind = 1, .precision = 2000000000,
                      .points = {{0, 0, 100}, {1e30f, 0, 100}, {1e30f, 1e30f, 100}}});
    EXPECT_FALSE(LoadWorld());
    EXPECT_NE(m_loadError.find("PATH"), std::string::npos) << m_loadError;
}

TEST_F(RoomAssetsTest, TimelineMomentsRunTheirCodeAndNameTheTimelineInReports)
{
    const int32_t row = AddEvent("bsl_Timeline_tl_intro_5", [](KVObjectBase*, KVObjectBase*) {
        Trace().push_back("moment");
    });
    m_writer.AddObject({.name = "o"});
    m_writer.AddTimeLineGap();
    m_writer.AddTimeLine({.name = "tl_intro", .moments = {{5, row}, {9, -1}}});
    RoomEntry room{.name = "r"};
    room.instances = {PlacedInstanceEntry{.object = 0, .id = 100001}};
    m_writer.AddRoom(room);
    m_writer.header.lastInstanceId = 100001;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    AssetLookup_Install();  // error reports name assets through it
    EXPECT_FALSE(TimeLine_Exists(0));
    const CTimeLine* timeline = TimeLine_Get(1);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetMomentCount(), 2);
    EXPECT_EQ(timeline->GetMomentTime(0), 5);
    EXPECT_EQ(TimeLine_GetName(1), std::string("tl_intro"));
    EXPECT_EQ(TimeLine_GetName(0), std::string("<undefined>"));
    EnterRoom(0);
    Trace().clear();
    Timeline_PerformMoment(InstanceIdMap_Find(100001), 1, 0);
    Timeline_PerformMoment(InstanceIdMap_Find(100001), 1, 1);
    EXPECT_EQ(Trace(), std::vector<std::string>{"moment"});
    EXPECT_TRUE(TimeLine_Prepare());
}

TEST_F(RoomAssetsTest, ANameSharedByATilesetAndAPathIsFoundAsTheTileset)
{
    m_writer.AddTileSet({.name = "shared"});
    m_writer.AddPath({.name = "shared"});
    m_writer.AddPath({.name = "only_path"});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    int32_t kind = -1;
    EXPECT_EQ(AssetLookup_GetIndexByName("shared", &kind), 0);
    EXPECT_EQ(kind, 13);
    EXPECT_EQ(AssetLookup_GetIndexByName("only_path", &kind), 1);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(AssetLookup_GetIndexByName("nothing", &kind), -1);
}

// --- Paths and timelines as scripts change them ---

TEST(PathTest, LengthPositionPrecisionAndDrawPoints)
{
    CPath line;
    line.SetClosed(false);
    line.AddPoint(0, 0, 100);
    line.AddPoint(100, 0, 50);
    float x, y, speed;
    line.GetPosition(0.5f, &x, &y, &speed);
    EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(speed, 75.0f);
    line.SetPrecision(20);
    EXPECT_EQ(line.GetPrecision(), 8);
    line.SetKind(5);
    EXPECT_EQ(line.GetKind(), PATH_KIND_STRAIGHT);

    CPath smooth;
    smooth.SetClosed(false);
    smooth.SetKind(PATH_KIND_SMOOTH);
    smooth.AddPoint(3, 4, 100);
    EXPECT_EQ(smooth.Segments().size(), 2u) << "one point: both ends on it";
    EXPECT_EQ(smooth.GetLength(), 0.0f);
    smooth.AddPoint(13, 4, 100);
    EXPECT_FLOAT_EQ(smooth.GetLength(), 10.0f) << "two points: the straight line";

    CPath two;
    two.SetClosed(false);
    two.AddPoint(0, 0, 100);
    two.AddPoint(2, 0, 100);
    EXPECT_TRUE(two.DrawPoints(0, 0, true).empty()) << "round(0.5) is 0";
    CPath six;
    six.SetClosed(false);
    six.AddPoint(0, 0, 100);
    six.AddPoint(6, 0, 100);
    const std::vector<PathPoint> strip = six.DrawPoints(10, 20, false);
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_FLOAT_EQ(strip[0].x, 10.0f);
    EXPECT_FLOAT_EQ(strip[1].x, 13.0f) << "t = 1/2, not 1";
    EXPECT_FLOAT_EQ(strip[1].y, 20.0f);
}

TEST(PathTest, TableOperations)
{
    PathAsset_FreeAll();
    const int32_t a = PathAsset_AddNew();
    EXPECT_EQ(PathAsset_NameOf(a), std::string("__newpath0"));
    PathAsset_Get(a)->AddPoint(1, 2, 100);
    EXPECT_EQ(RaisedMessage([&] { PathAsset_Assign(a, a); }), "ERROR: Can not assign a path to itself!");
    const int32_t b = PathAsset_Duplicate(a);
    EXPECT_EQ(PathAsset_Get(b)->GetPointCount(), 1);
    EXPECT_TRUE(PathAsset_Delete(a));
    EXPECT_FALSE(PathAsset_Delete(a));
    EXPECT_TRUE(PathAsset_Assign(a, b)) << "an empty target gets a new path";
    EXPECT_EQ(PathAsset_AddNew(), 2) << "freed slots are not reused";
    EXPECT_EQ(PathAsset_Duplicate(7), -1);
    PathAsset_FreeAll();
}

TEST(TimelineTest, MomentsStayInStepOrder)
{
    CTimeLine timeline;
    timeline.AddMomentScript(10, 1);
    timeline.AddMomentScript(5, 2);
    timeline.AddMomentScript(20, 3);
    auto steps = [&] {
        std::vector<int32_t> out;
        for (const TimeLineMoment& m : timeline.m_moments) out.push_back(m.step);
        return out;
    };
    EXPECT_EQ(steps(), (std::vector<int32_t>{5, 10, 20}));
    EXPECT_EQ(timeline.m_moments[0].script, 2);
    EXPECT_EQ(timeline.FindMomentAtOrAfter(25), 3);
    EXPECT_EQ(timeline.FindMomentAtOrBefore(4), -1);
    EXPECT_EQ(timeline.FindMomentAtOrBefore(12), 1);
    timeline.AddMomentScript(10, 9);
    EXPECT_EQ(timeline.m_moments[1].script, 1) << "adding at a taken step changes nothing";
    timeline.SetMomentScript(10, 9);
    EXPECT_EQ(timeline.m_moments[1].script, 9) << "the built-in replaces the action";
    timeline.ClearMoment(10);
    EXPECT_EQ(steps(), (std::vector<int32_t>{5, 20}));
    EXPECT_EQ(timeline.m_moments[1].script, 3);

    TimeLine_FreeAll();
    const int32_t first = TimeLine_AddNew();
    EXPECT_EQ(TimeLine_NameOf(first), std::string("__newtimeline0"));
    EXPECT_TRUE(TimeLine_Delete(first));
    EXPECT_EQ(TimeLine_AddNew(), 1);
    TimeLine_FreeAll();
}

}  // namespace
