// One frame's gamepad poll: four controller slots and eight joystick slots,
// every joystick mapped, each with the inputs of a full pad.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gamepad/platform_gamepad.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_mapping.h"
#include "runner/input/joystick_devices.h"

namespace {

class BenchSlots final : public IGamepadSlots {
public:
    bool IsLoaded() override { return true; }
    bool GetState(int, GamepadSlotState* state) override
    {
        state->buttons = 0x1001;
        state->leftX = 12000;
        return true;
    }
    bool GetSubtype(int, int* subtype) override
    {
        *subtype = 1;
        return true;
    }
    void SetVibration(int, uint16_t, uint16_t) override {}
    void Refresh() override {}
};

class BenchJoysticks final : public IJoystickDevices {
public:
    BenchJoysticks()
    {
        for (int i = 0; i < 8; ++i) {
            JoystickDeviceInfo info;
            info.id = i;
            info.guid[0] = 3;
            info.guid[4] = 0x42;
            info.name = "pad " + std::to_string(i);
            info.buttonCount = 16;
            info.axisCount = 6;
            info.hatCount = 1;
            m_devices.push_back(info);
        }
        m_reading.buttons.assign(16, 0.0f);
        m_reading.buttons[3] = 1.0f;
        m_reading.axes = {0.25f, -0.5f, 0.0f, 1.0f, -1.0f, 0.5f};
        m_reading.hats = {3};
    }
    bool IsLoaded() override { return true; }
    std::vector<JoystickDeviceInfo> Enumerate() override { return m_devices; }
    bool Read(int32_t, JoystickReading* reading) override
    {
        *reading = m_reading;
        return true;
    }
    void Close(int32_t) override {}

private:
    std::vector<JoystickDeviceInfo> m_devices;
    JoystickReading m_reading;
};

void BM_GamepadPollTwelveMappedSlots(benchmark::State& state)
{
    BenchSlots slots;
    BenchJoysticks joysticks;
    GamepadMapping_Add(GamepadMapping_ParseLine(
        "03000000420000000000000000000000,Bench Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,guide:b8,"
        "leftshoulder:b4,rightshoulder:b5,leftstick:b9,rightstick:b10,dpup:h0.1,dpright:h0.2,dpdown:h0.4,"
        "dpleft:h0.8,leftx:a0,lefty:a1,rightx:a3,righty:a4,lefttrigger:a2,righttrigger:a5,platform:Linux,"));
    XInput_SetBackend(&slots);
    DInput_SetBackend(&joysticks);
    XInput_SetGamepadSupport(true);
    XInput_SetWindowActive(true);
    XInput_Init(8);
    for (auto _ : state) {
        XInput_Update();
        benchmark::DoNotOptimize(Gamepad_Get(11)->Axis(0));
    }
    XInput_Free();
    DInput_SetBackend(nullptr);
    XInput_SetBackend(nullptr);
}
BENCHMARK(BM_GamepadPollTwelveMappedSlots);

}  // namespace
