#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"
#include "platform/gamepad/platform_gamepad.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_builtins.h"
#include "runner/input/gamepad_mapping.h"
#include "runner/input/joystick_devices.h"
#include "runner/runner_test_support.h"
#include "runtime/runner_hooks.h"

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

// Joysticks as the platform layer would list them: added and removed by
// the test, read back as set.
class FakeJoysticks final : public IJoystickDevices {
public:
    bool IsLoaded() override { return true; }
    std::vector<JoystickDeviceInfo> Enumerate() override
    {
        std::vector<JoystickDeviceInfo> list;
        for (const Device& d : devices)
            if (d.attached) list.push_back(d.info);
        return list;
    }
    bool Read(int32_t id, JoystickReading* reading) override
    {
        for (const Device& d : devices)
            if (d.info.id == id && d.attached) {
                *reading = d.reading;
                return true;
            }
        return false;
    }
    void Close(int32_t id) override { closed.push_back(id); }

    // A controller with zeroed inputs; its GUID's first byte is `model`.
    JoystickReading& Add(const char* name, uint8_t model, int buttons, int axes, int hats, uint16_t vendor = 0x1234,
                         uint16_t product = 1)
    {
        Device d;
        d.info.id = nextId++;
        d.info.name = name;
        d.info.guid[0] = 0x03;
        d.info.guid[4] = model;
        d.info.vendor = vendor;
        d.info.product = product;
        d.info.buttonCount = buttons;
        d.info.axisCount = axes;
        d.info.hatCount = hats;
        d.reading.buttons.assign(buttons, 0.0f);
        d.reading.axes.assign(axes, 0.0f);
        d.reading.hats.assign(hats, 0);
        devices.push_back(d);
        return devices.back().reading;
    }
    void Unplug(const char* name)
    {
        for (Device& d : devices)
            if (d.info.name == name) d.attached = false;
    }
    JoystickReading& Reading(const char* name)
    {
        for (Device& d : devices)
            if (d.info.name == name && d.attached) return d.reading;
        return devices.front().reading;
    }

    struct Device {
        JoystickDeviceInfo info;
        JoystickReading reading;
        bool attached = true;
    };
    std::list<Device> devices;  // a list: readings handed out stay put
    std::vector<int32_t> closed;
    int32_t nextId = 10;
};

class JoystickSlotsTest : public GamepadTest {
protected:
    void SetUp() override
    {
        GamepadTest::SetUp();
        Runtime_SetStarted(true);  // errors raise as in a running game
        DInput_SetBackend(&m_joysticks);
        Function_Gamepad_Init();
    }
    void TearDown() override
    {
        XInput_Free();
        DInput_SetBackend(nullptr);
        GamepadMapping_FreeAll();
        GamepadTest::TearDown();
    }
    static double Real(const char* name, std::vector<double> args)
    {
        std::vector<brennik::test::Value> values;
        for (double a : args) values.push_back(brennik::test::Value::Real(a));
        brennik::test::Value result = brennik::test::CallByName(name, values);
        // Built-ins without a result leave it undefined.
        return RValue_Kind(result.get()) == VALUE_UNDEFINED ? 0.0 : RValue_ToReal(result.get());
    }
    static std::string Text(const char* name, std::vector<double> args)
    {
        std::vector<brennik::test::Value> values;
        for (double a : args) values.push_back(brennik::test::Value::Real(a));
        brennik::test::Value result = brennik::test::CallByName(name, values);
        return RValue_TextOrEmpty(result.get());
    }
    FakeJoysticks m_joysticks;
};

TEST_F(JoystickSlotsTest, TwelveSlotsOrFourWithoutJoysticks)
{
    brennik::test::ConsoleCapture console;
    XInput_Init(8);
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 12.0);
    EXPECT_TRUE(console.Contains("Attempting to set gamepadcount to 12\n"));
    for (int slot = 4; slot < 12; ++slot) {
        ASSERT_NE(Gamepad_Get(slot), nullptr) << "every pooled record sits in its slot";
        EXPECT_FALSE(Gamepad_Get(slot)->connected);
        EXPECT_EQ(Gamepad_Get(slot)->description, "");
    }
    XInput_Init(0);
    EXPECT_EQ(Gamepad_GetCount(), 4);
    EXPECT_TRUE(console.Contains("Attempting to set gamepadcount to 4\n"));
}

TEST_F(JoystickSlotsTest, ControllersBindNewestFirstAndReboundRecordsComeBackLastFreedFirst)
{
    m_joysticks.Add("A", 1, 4, 2, 0);
    m_joysticks.Add("B", 2, 4, 2, 0);
    m_joysticks.Add("C", 3, 4, 2, 0);
    XInput_Init(8);
    XInput_Update();
    EXPECT_EQ(Gamepad_Get(4)->description, "C");
    EXPECT_EQ(Gamepad_Get(5)->description, "B");
    EXPECT_EQ(Gamepad_Get(6)->description, "A");
    for (int slot : {4, 5, 6}) EXPECT_TRUE(Gamepad_Get(slot)->connected) << slot;
    EXPECT_FALSE(Gamepad_Get(7)->connected);
    s_notices.clear();

    m_joysticks.Unplug("B");
    XInput_Enumerate();
    EXPECT_FALSE(Gamepad_Get(5)->connected);
    EXPECT_EQ(Gamepad_Get(5)->description, "");
    EXPECT_EQ(s_notices, (std::vector<std::pair<int, bool>>{{5, false}}));
    m_joysticks.Add("D", 4, 4, 2, 0);
    XInput_Enumerate();
    XInput_Update();
    EXPECT_EQ(Gamepad_Get(5)->description, "D") << "the record given back last is taken first";
    EXPECT_TRUE(Gamepad_Get(5)->connected);
}

TEST_F(JoystickSlotsTest, SkippedModelsAndTheNinthControllerReachNoSlot)
{
    m_joysticks.Add("skipped maker", 1, 4, 2, 0, 0x0531, 7);
    m_joysticks.Add("skipped model", 1, 4, 2, 0, 0x057E, 0x200E);
    m_joysticks.Add("many buttons", 1, 22, 2, 0, 0x057E, 0x2009);
    m_joysticks.Add("few buttons", 1, 21, 2, 0, 0x057E, 0x2009);
    for (int i = 0; i < 8; ++i) m_joysticks.Add(("pad" + std::to_string(i)).c_str(), 9, 2, 2, 0);
    XInput_Init(8);
    XInput_Update();
    std::vector<std::string> names;
    for (int slot = 4; slot < 12; ++slot) names.push_back(Gamepad_Get(slot)->description);
    EXPECT_EQ(names, (std::vector<std::string>{"pad7", "pad6", "pad5", "pad4", "pad3", "pad2", "pad1", "pad0"}));
}

TEST_F(JoystickSlotsTest, MappedControllersShowTheStandardLayoutAndRawOnesTheirHats)
{
    // Model 1 has a mapping: buttons 0 and 1 and axes 0 and 1 are used.
    GamepadMapping_Add(GamepadMapping_ParseLine(
        "03000000010000000000000000000000,Mapped Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux"));
    JoystickReading& mapped = m_joysticks.Add("mapped", 1, 5, 3, 1);
    JoystickReading& raw = m_joysticks.Add("raw", 2, 3, 2, 1);
    XInput_Init(8);
    mapped.buttons = {0, 1, 0, 1, 0};
    mapped.axes = {-0.5f, 0.25f, 0.75f};
    raw.hats = {3};
    XInput_Update();
    CGamepad* r = Gamepad_Get(4);
    CGamepad* m = Gamepad_Get(5);
    EXPECT_EQ(m->description, "Mapped Pad");
    EXPECT_EQ(m->ButtonCount(), 28 + 3);
    EXPECT_EQ(m->AxisCount(), 4 + 1);
    EXPECT_EQ(m->HatCount(), 0);
    EXPECT_EQ(m->Button(1), 1.0f) << "b is raw button 1";
    EXPECT_EQ(m->Button(28 + 1), 1.0f) << "raw button 3 is the second unused one";
    EXPECT_FLOAT_EQ(m->Axis(0), -0.5f);
    EXPECT_FLOAT_EQ(m->Axis(4), 0.75f);
    EXPECT_EQ(Text("gamepad_get_guid", {5}), "03000000010000000000000000000000");
    EXPECT_EQ(Text("gamepad_get_mapping", {5}),
              "03000000010000000000000000000000,Mapped Pad,platform:linux,a:b0,b:b1,leftx:a0,lefty:a1,");

    EXPECT_EQ(r->ButtonCount(), 3);
    EXPECT_EQ(Real("gamepad_hat_count", {4}), 1.0);
    EXPECT_EQ(Real("gamepad_hat_value", {4, 0}), 3.0) << "up and right";
    EXPECT_EQ(Real("gamepad_hat_value", {4, 1}), 0.0);
    EXPECT_EQ(Text("gamepad_get_mapping", {4}), "no mapping");

    // A test mapping belongs to the device alone and dies with it.
    brennik::test::Value args[2] = {brennik::test::Value::Real(4),
                                    brennik::test::Value::String("0300,Test,x:b2,platform:Linux")};
    brennik::test::CallByName("gamepad_test_mapping", {args[0], args[1]});
    EXPECT_EQ(Text("gamepad_get_mapping", {4}), "0300,Test,platform:linux,x:b2,");
    EXPECT_EQ(GamepadMapping_First()->name, "Mapped Pad") << "the database never sees a test mapping";
    Real("gamepad_remove_mapping", {4});
    EXPECT_EQ(Text("gamepad_get_mapping", {4}), "no mapping");
}

TEST_F(JoystickSlotsTest, ThresholdsDeadZonesAndConnectionThroughTheBuiltIns)
{
    JoystickReading& pad = m_joysticks.Add("pad", 7, 2, 2, 0);
    XInput_Init(8);
    XInput_Update();
    CGamepad* p = Gamepad_Get(4);
    pad.axes = {0.6f, -0.1f};
    pad.buttons = {0.4f, 0.5f};
    XInput_Update();
    EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {4, 0}), 0.6f) << "dead zone 0: the raw value";
    Real("gamepad_set_axis_deadzone", {4, 0.2});
    EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {4, 0}), 0.5f);
    EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {4, 1}), 0.0f);
    EXPECT_FLOAT_EQ(p->AxisValue(0 | kGamepadCodeInvert), -0.5f);

    EXPECT_EQ(Real("gamepad_button_check", {4, 1}), 1.0) << "exactly the threshold is down";
    EXPECT_EQ(Real("gamepad_button_check", {4, 0}), 0.0);
    pad.buttons = {0.6f, 0.5f};
    XInput_Update();
    EXPECT_EQ(Real("gamepad_button_check_pressed", {4, 0}), 1.0);
    XInput_Update();
    EXPECT_EQ(Real("gamepad_button_check_pressed", {4, 0}), 0.0) << "pressed in one frame only";
    pad.buttons = {0.0f, 0.5f};
    XInput_Update();
    EXPECT_EQ(Real("gamepad_button_check_released", {4, 0}), 1.0);

    // An axis half read as a button: the dead zone comes first.
    Real("gamepad_set_axis_deadzone", {4, 0.3});
    Real("gamepad_set_button_threshold", {4, 0.2});
    pad.axes = {0.25f, -0.9f};
    XInput_Update();
    EXPECT_FALSE(p->ButtonDown(0 | kGamepadCodeAxis));
    EXPECT_TRUE(p->ButtonDown(1 | kGamepadCodeAxis | kGamepadCodeNegative));
    EXPECT_FALSE(p->ButtonDown(1 | kGamepadCodeAxis));
    EXPECT_FLOAT_EQ(p->ButtonValue(1 | kGamepadCodeAxis | kGamepadCodeNegative), 0.9f);

    EXPECT_EQ(brennik::test::RaisedByName("gamepad_set_button_threshold",
                                          {brennik::test::Value::Real(0), brennik::test::Value::Real(1.5)}),
              "Button threshold is outside the accepted range");
    EXPECT_EQ(brennik::test::RaisedByName("gamepad_set_axis_deadzone",
                                          {brennik::test::Value::Real(0), brennik::test::Value::Real(-0.1)}),
              "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Real("gamepad_get_button_threshold", {99}), 0.0);
    EXPECT_EQ(Text("gamepad_get_mapping", {99}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_guid", {99}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_guid", {0}), "none");
    EXPECT_EQ(Text("gamepad_get_mapping", {0}), "no mapping");
    EXPECT_EQ(Text("gamepad_get_description", {-1}), "");

    s_notices.clear();
    m_joysticks.Unplug("pad");
    XInput_Update();
    EXPECT_FALSE(p->connected);
    EXPECT_EQ(p->Axis(1), 0.0f);
    EXPECT_EQ(p->ButtonPressed(0), false);
    EXPECT_EQ(p->ButtonReleased(0 | kGamepadCodeAxis | kGamepadCodeNegative), false);
    EXPECT_EQ(s_notices, (std::vector<std::pair<int, bool>>{{4, false}}));
}

TEST_F(JoystickSlotsTest, HardwareMappingsFromStringsAndFiles)
{
    brennik::test::ConsoleCapture console;
    brennik::test::CallByName("gamepad_add_hardware_mapping_from_string",
                              {brennik::test::Value::String("0300,First,a:b0,")});
    brennik::test::CallByName("gamepad_add_hardware_mapping_from_string",
                              {brennik::test::Value::String("0300,Second,a:b1,")});
    brennik::test::CallByName("gamepad_add_hardware_mapping_from_string", {brennik::test::Value::String("nope")});
    EXPECT_TRUE(console.Contains("Unable to parse mapping string - nope\n"));
    EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}),
              "0300,Second,platform:Windows,a:b1,\n0300,First,platform:Windows,a:b0,\n");
    brennik::test::Value added = brennik::test::CallByName("gamepad_add_hardware_mapping_from_file",
                                                           {brennik::test::Value::String("no-such-mappings.txt")});
    EXPECT_EQ(RValue_ToReal(added.get()), 0.0) << "a missing file adds nothing";
    EXPECT_EQ(GamepadMapping_First()->name, "Second");
}

}  // namespace
