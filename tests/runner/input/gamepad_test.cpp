#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"
#include "platform/gamepad/platform_gamepad.h"
#include "runner/input/gamepad.h"
#include "runner/runner_test_support.h"

namespace {

class FakeSlots final : public IGamepadSlots {
public:
    bool IsLoaded() override { return loaded; }
    bool GetState(int slot, GamepadSlotState* state) override
    {
        ++reads;
        if (slot < 0 || slot >= kGamepadSlotCount || !present[slot]) return false;
        *state = states[slot];
        return true;
    }
    bool GetSubtype(int slot, int* subtype) override
    {
        if (!present[slot]) return false;
        *subtype = subtypes[slot];
        return true;
    }
    void SetVibration(int slot, uint16_t left, uint16_t right) override
    {
        lastVibration[slot][0] = left;
        lastVibration[slot][1] = right;
    }
    void Refresh() override {}

    bool loaded = true;
    bool present[kGamepadSlotCount] = {};
    int subtypes[kGamepadSlotCount] = {1, 1, 1, 1};
    GamepadSlotState states[kGamepadSlotCount];
    uint16_t lastVibration[kGamepadSlotCount][2] = {};
    int reads = 0;
};

std::vector<std::pair<int, bool>> s_notices;
void Notice(int32_t index, bool connected) { s_notices.emplace_back(index, connected); }

class GamepadTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        s_notices.clear();
        XInput_SetBackend(&m_slots);
        XInput_SetGamepadSupport(true);
        XInput_SetWindowActive(true);
        Gamepad_SetConnectionHandler(&Notice);
    }
    void TearDown() override
    {
        XInput_Free();
        XInput_SetBackend(nullptr);
        Gamepad_SetConnectionHandler(nullptr);
        RunnerTest::TearDown();
    }
    FakeSlots m_slots;
};

TEST_F(GamepadTest, ReadsButtonsTriggersAndSticks)
{
    m_slots.present[1] = true;
    XInput_Init(0);
    ASSERT_EQ(Gamepad_GetCount(), 4);
    CGamepad* pad = Gamepad_Get(1);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->connected);
    EXPECT_FALSE(Gamepad_Get(0)->connected);
    EXPECT_EQ(pad->description, "XInput STANDARD GAMEPAD");
    GamepadSlotState& s = m_slots.states[1];
    s.buttons = GAMEPAD_SLOT_A | GAMEPAD_SLOT_DPAD_UP | GAMEPAD_SLOT_RIGHT_SHOULDER;
    s.rightTrigger = 128;
    s.leftTrigger = 255;
    s.leftX = -32768;
    s.leftY = 32767;
    s.rightX = 0;
    XInput_Update();
    EXPECT_EQ(pad->Button(12), 1.0f);
    EXPECT_EQ(pad->Button(0), 1.0f);
    EXPECT_EQ(pad->Button(9), 1.0f);
    EXPECT_EQ(pad->Button(13), 0.0f);
    EXPECT_NEAR(pad->Button(11), 0.502, 0.0005);
    EXPECT_EQ(pad->Button(10), 1.0f);
    EXPECT_EQ(pad->Axis(0), -1.0f);
    EXPECT_EQ(pad->Axis(1), 1.0f);
    EXPECT_NEAR(pad->Axis(2), 0.0000153, 0.0000005);
}

TEST_F(GamepadTest, InactiveWindowKeepsThePreviousValues)
{
    m_slots.present[0] = true;
    XInput_Init(0);
    m_slots.states[0].buttons = GAMEPAD_SLOT_B;
    XInput_Update();
    XInput_SetWindowActive(false);
    m_slots.states[0].buttons = 0;
    int reads = m_slots.reads;
    XInput_Update();
    EXPECT_EQ(m_slots.reads, reads);
    EXPECT_EQ(Gamepad_Get(0)->Button(13), 1.0f);
}

TEST_F(GamepadTest, ConnectionFollowsTheSlots)
{
    m_slots.present[2] = true;
    m_slots.subtypes[2] = 7;
    XInput_Init(0);
    EXPECT_EQ(Gamepad_Get(2)->description, "XInput GUITAR");
    m_slots.present[2] = false;
    XInput_Update();  // a failed read disconnects
    EXPECT_FALSE(Gamepad_Get(2)->connected);
    EXPECT_EQ(Gamepad_Get(2)->description, "");
    m_slots.present[3] = true;
    m_slots.subtypes[3] = 42;
    XInput_Enumerate();
    EXPECT_EQ(Gamepad_Get(3)->description, "XInput device");
    EXPECT_EQ(s_notices, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}, {3, true}}));
    // Without gamepad support in the data file nothing is probed.
    XInput_SetGamepadSupport(false);
    m_slots.present[0] = true;
    XInput_Enumerate();
    EXPECT_FALSE(Gamepad_Get(0)->connected);
}

// The handler the start-up installs: system async events a script reads
// from async_load.
TEST_F(GamepadTest, ConnectionChangesBecomeSystemAsyncEvents)
{
    Gamepad_SetConnectionHandler(&Gamepad_PostConnectionEvent);
    m_slots.present[1] = true;
    XInput_Init(0);
    m_slots.present[1] = false;
    XInput_Update();
    struct Seen {
        std::vector<std::string> texts;
    } seen;
    Async_ProcessQueue(
        [](int32_t type, int32_t map, void* user) {
            auto* s = static_cast<Seen*>(user);
            CDS_Map* m = DsMap_GetFromIndex(map);
            ASSERT_NE(m, nullptr);
            brennik::test::Value eventType = brennik::test::Value::String("event_type");
            brennik::test::Value pad = brennik::test::Value::String("pad_index");
            DsMapEntry* kind = m->Find(eventType.get());
            DsMapEntry* index = m->Find(pad.get());
            ASSERT_TRUE(kind != nullptr && index != nullptr);
            s->texts.push_back(std::to_string(type) + " " + RValue_TextOrEmpty(&kind->value) + " " +
                               std::to_string(static_cast<int>(RValue_ToReal(&index->value))));
        },
        &seen);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"75 gamepad discovered 1", "75 gamepad lost 1"}));
    Async_FreeAll();
    Ds_FreeAll();
}

TEST_F(GamepadTest, VibrationIsTruncatedMotorSpeed)
{
    m_slots.present[0] = true;
    XInput_Init(0);
    Gamepad_Get(0)->vibrationLeft = 0.5f;
    Gamepad_Get(0)->vibrationRight = 1.0f;
    XInput_Update();
    EXPECT_EQ(m_slots.lastVibration[0][0], 32767);
    EXPECT_EQ(m_slots.lastVibration[0][1], 65535);
}

TEST_F(GamepadTest, MissingBackendWarnsOnce)
{
    m_slots.loaded = false;
    XInput_SetBackend(&m_slots);
    m_slots.present[0] = true;
    XInput_Init(0);
    EXPECT_FALSE(Gamepad_Get(0)->connected);
    brennik::test::ConsoleCapture console;
    XInput_WarnMissing();
    XInput_WarnMissing();
    EXPECT_EQ(console.Count("!!!!! xinput1_3.dll not found. Gamepad support disabled"), 1);
}

TEST(GamepadConstants, ButtonAndAxisMapping)
{
    struct Case {
        int32_t device, value, button, axis;
    };
    const Case cases[] = {
        {0, 32781, 0, 0},   {5, 32781, 12, 32781}, {0, 32769, 12, 0},   {3, 32784, 3, 0},
        {0, 32790, -1, 0},  {4, 32799, 16, 32799}, {4, 32810, 27, 32810}, {4, 32811, 32811, 32811},
        {0, 7, 7, 7},       {2, 32786, -1, 0x8001}, {0, 32788, -1, 0x8003}, {6, 32786, 32786, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gamepad_MapButtonConstant(c.device, c.value), c.button) << c.device << " " << c.value;
        EXPECT_EQ(Gamepad_MapAxisConstant(c.device, c.value), c.axis) << c.device << " " << c.value;
    }
}

}  // namespace
