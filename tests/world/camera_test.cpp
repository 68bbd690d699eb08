// Cameras: the manager's table, the script built-ins with their errors,
// following a target in a room, the room's cameras across entry and end, and
// the saved-game section.
#include <gtest/gtest.h>

#include <cmath>

#include "data/buffers/buffer_table.h"
#include "runner/room_state.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/value_stream.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/camera_builtins.h"
#include "world/cameras.h"
#include "world/instance_lists.h"
#include "world_fixture.h"

namespace {

using brennik::test::CallByName;
using brennik::test::Value;
using brennik::test::WorldTest;
using brennik::datafile::PlacedInstanceEntry;
using brennik::datafile::RoomEntry;

Value R(double d) { return Value::Real(d); }
double Num(const Value& v) { return RValue_ToReal(v.get()); }

class CameraTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        int32_t index = -1;
        if (!Function_Find("camera_create", &index)) Function_Camera_Init();
        Camera_Manager().DestroyAll();
        Camera_Manager().SetFirstFreeSearch(0);
    }
    void TearDown() override
    {
        Camera_Manager().DestroyAll();
        Camera_Manager().SetFirstFreeSearch(0);
        WorldTest::TearDown();
    }
    // One object O and a 1000 x 800 room holding its instance 100001 at
    // (500, 400); view 0 enabled.
    void BuildRoom(bool persistent = false)
    {
        m_writer.AddObject({.name = "O"});
        RoomEntry room{.name = "r", .width = 1000, .height = 800};
        room.flags = 1;
        room.persistent = persistent;
        room.views.resize(8);
        room.views[0].enabled = true;
        room.instances = {PlacedInstanceEntry{.x = 500, .y = 400, .object = 0, .id = 100001}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100001;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
    }
    static CCamera* Make(float x, float y, float w, float h)
    {
        return Camera_Manager().GetCamera(static_cast<int32_t>(
            Num(CallByName("camera_create_view", {R(x), R(y), R(w), R(h)}))));
    }
};

TEST_F(CameraTest, NewCamerasHaveTheirDefaultsAndTheDeviceProjection)
{
    CCamera* view = Make(0, 0, 640, 360);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->speedX, -1.0f);
    EXPECT_EQ(view->speedY, -1.0f);
    EXPECT_EQ(view->borderX, 0.0f);
    EXPECT_EQ(view->angle, 0.0f);
    EXPECT_EQ(Num(CallByName("camera_get_view_target", {R(view->id)})), -1.0);
    EXPECT_EQ(Num(CallByName("camera_get_view_width", {R(view->id)})), 640.0);

    const int32_t plain = static_cast<int32_t>(Num(CallByName("camera_create")));
    EXPECT_EQ(Num(CallByName("camera_get_view_speed_x", {R(plain)})), 0.0);
    Value proj = CallByName("camera_get_proj_mat", {R(plain)});
    ASSERT_EQ(proj.kind(), VALUE_ARRAY);
    ASSERT_EQ(Array_Length(proj->arr), 16);
    const double diag[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(RValue_ToReal(Array_ElementAt(proj->arr, i)), diag[i]) << i;

    CallByName("camera_set_view_target", {R(plain), R(5)});
    Value target = CallByName("camera_get_view_target", {R(plain)});
    ASSERT_EQ(target.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(target.get()), REFTYPE_INSTANCE);
    EXPECT_EQ(Ref_Index(target.get()), 5);
    EXPECT_EQ(Num(CallByName("camera_get_view_x", {R(99)})), -1.0) << "an unknown id is silent";
}

TEST_F(CameraTest, IdsAreSlotsAndAFreedSlotIsReused)
{
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Num(CallByName("camera_create")), i);
    CallByName("camera_destroy", {R(3)});
    EXPECT_EQ(Camera_Manager().GetCamera(3), nullptr);
    EXPECT_EQ(Num(CallByName("camera_create")), 3);
    Camera_Manager().SetFirstFreeSearch(4);
    CallByName("camera_destroy", {R(1)});
    EXPECT_EQ(Num(CallByName("camera_create")), 5) << "slot 1 lies before the search start";

    CallByName("camera_apply", {R(2)});
    EXPECT_EQ(Num(CallByName("camera_get_active")), 2);
    CallByName("camera_destroy", {R(2)});
    EXPECT_EQ(Num(CallByName("camera_get_active")), -1);
    EXPECT_EQ(Camera_Manager().GetCamera(-1), nullptr);
}

TEST_F(CameraTest, BuiltinsRaiseTheirErrors)
{
    CallByName("camera_create");
    Value fifteen = brennik::test::ArrayOf({R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11),
                                            R(12), R(13), R(14), R(15)});
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"camera_copy_transforms", {R(0), R(0)}, "camera_copy_transforms() - source and destination cameras are the same"},
        {"camera_copy_transforms", {R(7), R(0)}, "camera_copy_transforms() - camera to copy to doesn't exist"},
        {"camera_copy_transforms", {R(0), R(7)}, "camera_copy_transforms() - camera to copy from doesn't exist"},
        {"camera_set_view_mat", {R(0), fifteen}, "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_view_mat", {R(0), R(3)}, "camera_set_view_mat() - array invalid (has it been created properly?)"},
        {"camera_set_proj_mat", {R(0), fifteen}, "camera_set_proj_mat() - must be 16 entries in array"},
        {"camera_get_view_x", {}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_view_pos", {R(0), R(1)}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_create", {R(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {R(1), R(2), R(3)}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_set_update_script", {R(0), Value::String("x")}, "camera_set_update_script :: invalid script reference"},
    };
    float before[16];
    std::copy(std::begin(Camera_Manager().GetCamera(0)->viewMat), std::end(Camera_Manager().GetCamera(0)->viewMat),
              before);
    Error_SetSuppressed(true);
    for (const auto& c : cases) {
        Error_ClearPending();
        CallByName(c.name, c.args);
        EXPECT_TRUE(Error_PendingWhileSuppressed()) << c.name;
        EXPECT_STREQ(Error_LastText(), c.message) << c.name;
    }
    Error_ClearPending();
    Error_SetSuppressed(false);
    CCamera* camera = Camera_Manager().GetCamera(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera->viewMat[i], before[i]) << "the 15-entry array changed nothing";
    EXPECT_EQ(RValue_ToReal(&camera->updateScript), -1.0) << "the bad script was not stored";
    EXPECT_EQ(Camera_Manager().LiveCount(), 1) << "failed creations made no camera";
}

TEST_F(CameraTest, FollowingKeepsBordersSpeedsAndTheRoom)
{
    BuildRoom();
    EnterRoom(0);
    CInstance* target = InstanceIdMap_Find(100001);
    ASSERT_NE(target, nullptr);
    const struct {
        const char* what;
        float x, y, w, h, border, speed;
        float tx, ty;
        float wantX, wantY;
    } cases[] = {
        {"a big border centres", 0, 0, 200, 100, 100, -1, 500, 400, 400, 350},
        {"inside the border: still", 400, 350, 200, 100, 10, -1, 500, 400, 400, 350},
        {"pushed by the border", 0, 0, 200, 100, 20, -1, 500, 400, 320, 320},
        {"never negative", 100, 100, 200, 100, 100, -1, 10, 10, 0, 0},
        {"wider than the room", 0, 0, 1200, 100, 600, -1, 500, 400, -200, 350},
        {"speed 0 stays", 0, 0, 200, 100, 100, 0, 500, 400, 0, 0},
        {"speed limits the step", 0, 0, 200, 100, 100, 30, 500, 400, 30, 30},
    };
    for (const auto& c : cases) {
        CCamera* camera = Make(c.x, c.y, c.w, c.h);
        camera->borderX = camera->borderY = c.border;
        camera->speedX = camera->speedY = c.speed;
        camera->target = 100001;
        target->SetPosition(c.tx, c.ty);
        camera->Update();
        EXPECT_EQ(camera->viewX, c.wantX) << c.what;
        EXPECT_EQ(camera->viewY, c.wantY) << c.what;
    }
    // Following by object index: the object's first live instance.
    CCamera* byObject = Make(0, 0, 200, 100);
    byObject->borderX = byObject->borderY = 100;
    byObject->target = 0;
    target->SetPosition(300, 300);
    byObject->Update();
    EXPECT_EQ(byObject->viewX, 200);

    // An update script, even one that does nothing, stops the following.
    CCamera* scripted = Make(0, 0, 200, 100);
    scripted->borderX = scripted->borderY = 100;
    scripted->target = 100001;
    Value script = R(12345);
    ASSERT_TRUE(scripted->SetUpdateScript(script.get()));
    scripted->Update();
    EXPECT_EQ(scripted->viewX, 0);
}

TEST_F(CameraTest, RoomsCloneTheirViewsCamerasAndEndingDestroysThem)
{
    BuildRoom();
    const int32_t stored = Camera_Manager().LiveCount();
    EXPECT_EQ(stored, 8) << "one per view entry of the stored room";
    Run_RoomStart(0, false);
    CRoom* room = Room_Current();
    CCamera* camera = Camera_Manager().GetCamera(room->m_views[0].cameraID);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->roomInstance);
    EXPECT_EQ(Camera_Manager().ViewCamera(1), camera);
    EXPECT_NE(Camera_Manager().ScriptInstance(), nullptr);
    EXPECT_EQ(Camera_Manager().LiveCount(), stored + 8);
    Run_RoomEnd(false);
    EXPECT_EQ(Camera_Manager().LiveCount(), stored);
    EXPECT_EQ(Camera_Manager().ViewCamera(1), nullptr);
}

TEST_F(CameraTest, APersistentRoomKeepsItsCameras)
{
    BuildRoom(true);
    const int32_t stored = Camera_Manager().LiveCount();
    Run_RoomStart(0, false);
    const int32_t id = Room_Current()->m_views[0].cameraID;
    Run_RoomEnd(false);
    EXPECT_EQ(Camera_Manager().LiveCount(), stored + 8);
    ASSERT_NE(Camera_Manager().GetCamera(id), nullptr);
    EXPECT_TRUE(Camera_Manager().GetCamera(id)->keep);
    // The next visit finds the same camera; a room no longer persistent
    // lets its cameras go.
    Run_RoomStart(0, false);
    EXPECT_EQ(Room_Current()->m_views[0].cameraID, id);
    EXPECT_EQ(Camera_Manager().ViewCamera(1), Camera_Manager().GetCamera(id));
    Room_Current()->m_persistent = false;
    Run_RoomEnd(false);
    EXPECT_EQ(Camera_Manager().LiveCount(), stored);
}

// A typed buffer over a vector of numbers, so a test can cut or craft a section.
class NumberBuffer : public ITypedBuffer {
public:
    int32_t Write(int32_t, RValue* value) override
    {
        numbers.push_back(RValue_ToReal(value));
        return 0;
    }
    int32_t Read(int32_t, RValue* out) override
    {
        if (at >= numbers.size()) return 1;
        RValue_InitReal(out, numbers[at++]);
        return 0;
    }
    std::vector<double> numbers;
    size_t at = 0;
};

TEST_F(CameraTest, TheSavedSectionRestoresOnlyTheSavedCameras)
{
    Make(10, 20, 300, 200);
    Make(0, 0, 100, 100);
    NumberBuffer saved;
    ASSERT_TRUE(Camera_Manager().Serialise(&saved));
    Make(5, 5, 50, 50);
    CallByName("camera_set_view_pos", {R(0), R(77), R(88)});
    ASSERT_TRUE(Camera_Manager().Deserialise(&saved));
    EXPECT_EQ(Camera_Manager().LiveCount(), 2);
    CCamera* first = Camera_Manager().GetCamera(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->viewX, 10);
    EXPECT_EQ(first->viewWidth, 300);
    EXPECT_EQ(RValue_ToReal(&first->beginScript), -1.0);
    EXPECT_EQ(saved.at, saved.numbers.size()) << "read back in the order written";
}

TEST_F(CameraTest, ASectionItsBytesCannotDescribeFailsAndKeepsTheLiveCameras)
{
    Make(10, 20, 300, 200);
    NumberBuffer good;
    ASSERT_TRUE(Camera_Manager().Serialise(&good));
    const struct {
        const char* what;
        void (*craft)(std::vector<double>*);
        const char* logged;
    } cases[] = {
        {"an id past the table", [](std::vector<double>* n) { (*n)[2] = 2000000000; },
         "Load game failed: camera id 2000000000 outside the saved table of 1\n"},
        {"a negative id", [](std::vector<double>* n) { (*n)[2] = -4; },
         "Load game failed: camera id -4 outside the saved table of 1\n"},
        {"a huge table", [](std::vector<double>* n) { (*n)[0] = 2000000000; },
         "Load game failed: the camera section ends before its 2000000000 slots\n"},
        {"cut short", [](std::vector<double>* n) { n->resize(40); },
         "Load game failed: the camera section ends inside camera 0\n"},
    };
    for (const auto& c : cases) {
        NumberBuffer bad;
        bad.numbers = good.numbers;
        c.craft(&bad.numbers);
        Make(1, 1, 1, 1);
        const int32_t live = Camera_Manager().LiveCount();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Camera_Manager().Deserialise(&bad)) << c.what;
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(c.logged), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(Camera_Manager().LiveCount(), live) << c.what;
    }
}

}  // namespace
