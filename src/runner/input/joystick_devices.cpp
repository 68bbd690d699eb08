#include "runner/input/joystick_devices.h"

#include <algorithm>
#include <list>
#include <vector>

#include "platform/gamepad/platform_gamepad.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_mapping.h"
#include "runtime/console.h"

namespace {

constexpr int32_t kPoolCapacity = 8;

struct JoystickDevice {
    JoystickDeviceInfo info;
    CGamepad* pad = nullptr;
};

IJoystickDevices* s_backend = nullptr;
IJoystickDevices* s_sdlBackend = nullptr;
// Newest first: the enumeration puts each controller it finds at the front.
std::list<JoystickDevice> s_devices;
CGamepad* s_records[kPoolCapacity] = {};
int32_t s_recordCount = 0;
CGamepad* s_free[kPoolCapacity] = {};
int32_t s_freeCount = 0;

IJoystickDevices* Backend()
{
    if (s_backend) return s_backend;
    if (s_sdlBackend == nullptr) s_sdlBackend = PlatformJoysticks_CreateSDL();
    return s_sdlBackend;
}

CGamepad* TakeRecord()
{
    if (s_freeCount < 1) return nullptr;
    return s_free[--s_freeCount];
}

void GiveBackRecord(CGamepad* record)
{
    if (record != nullptr && s_freeCount < kPoolCapacity) s_free[s_freeCount++] = record;
}

// Controllers the engine leaves alone: one maker's whole range, and two
// models of another that are read elsewhere or report as the wrong device.
bool Skipped(const JoystickDeviceInfo& info)
{
    if (info.vendor == 0x0531) return true;
    if (info.vendor == 0x057E && info.product == 0x200E) return true;
    if (info.vendor == 0x057E && info.product == 0x2009 && info.buttonCount > 21) return true;
    return false;
}

std::list<JoystickDevice> EnumerateList()
{
    std::list<JoystickDevice> list;
    for (const JoystickDeviceInfo& info : Backend()->Enumerate()) {
        if (Skipped(info)) {
            Backend()->Close(info.id);
            continue;
        }
        list.push_front({info, nullptr});
    }
    return list;
}

void Bind(JoystickDevice& device, CGamepad* record)
{
    device.pad = record;
    if (record == nullptr) return;
    record->SetMappingByGuid(device.info.guid);
    record->SetDescription(record->Mapping() ? record->Mapping()->name : device.info.name);
}

// A mapped controller's standard layout: the 28 standard buttons and 4 axes
// through the mapping, then the raw inputs no entry uses, in raw order.
void FillMapped(CGamepad& pad, const JoystickReading& raw)
{
    const CGamepadMapping* mapping = pad.Mapping();
    const auto axisCount = static_cast<int32_t>(raw.axes.size());
    const auto buttonCount = static_cast<int32_t>(raw.buttons.size());
    const auto hatCount = static_cast<int32_t>(raw.hats.size());
    std::vector<uint8_t> axisUsed(axisCount), buttonUsed(buttonCount);
    GamepadMapping_MarkAxesUsed(mapping, axisUsed.data(), axisCount);
    GamepadMapping_MarkButtonsUsed(mapping, buttonUsed.data(), buttonCount);
    std::vector<float> buttons, axes;
    for (int32_t slot : kMappedButtonSlots)
        buttons.push_back(getMappedPadValueForMappingInput(mapping, slot, raw.axes.data(), axisCount,
                                                           raw.buttons.data(), buttonCount, raw.hats.data(),
                                                           hatCount));
    for (int32_t i = 0; i < buttonCount; ++i)
        if (!buttonUsed[i]) buttons.push_back(raw.buttons[i]);
    for (int32_t slot : {kMappingLeftX, kMappingLeftY, kMappingRightX, kMappingRightY})
        axes.push_back(getMappedPadValueForMappingInput(mapping, slot, raw.axes.data(), axisCount,
                                                        raw.buttons.data(), buttonCount, raw.hats.data(), hatCount));
    for (int32_t i = 0; i < axisCount; ++i)
        if (!axisUsed[i]) axes.push_back(raw.axes[i]);
    pad.ResizeWithHats(static_cast<int>(buttons.size()), static_cast<int>(axes.size()), 0);
    pad.UpdateState(buttons.data(), axes.data());
}

void FillRaw(CGamepad& pad, const JoystickReading& raw)
{
    pad.ResizeWithHats(static_cast<int>(raw.buttons.size()), static_cast<int>(raw.axes.size()),
                       static_cast<int>(raw.hats.size()));
    pad.UpdateStateWithHats(raw.buttons.data(), raw.axes.data(), raw.hats.data());
}

}  // namespace

void DInput_SetBackend(IJoystickDevices* backend) { s_backend = backend; }

void DInput_CreatePool(CGamepad* const* records, int32_t count)
{
    s_recordCount = std::clamp(count, 0, kPoolCapacity);
    for (int32_t j = 0; j < s_recordCount; ++j) {
        s_records[j] = records[j];
        s_free[s_recordCount - 1 - j] = records[j];
    }
    s_freeCount = s_recordCount;
}

int32_t DInput_Init()
{
    if (!Backend()->IsLoaded()) return -1;
    s_devices = EnumerateList();
    // Controllers beyond the free records get none and reach no slot.
    for (JoystickDevice& device : s_devices) Bind(device, TakeRecord());
    return static_cast<int32_t>(s_devices.size());
}

void DInput_PollAll()
{
    if (s_recordCount == 0) return;
    JoystickReading reading;
    for (JoystickDevice& device : s_devices) {
        if (!Backend()->Read(device.info.id, &reading)) {
            if (device.pad) device.pad->SetConnected(false);
            // The system gives no reason code here: 0 stands for "gone".
            g_pMainConsole->Output("Lost device -> %s - %08x\n", device.info.name.c_str(), 0u);
            continue;
        }
        if (device.pad == nullptr) continue;
        if (device.pad->Mapping())
            FillMapped(*device.pad, reading);
        else
            FillRaw(*device.pad, reading);
        device.pad->SetConnected(true);
    }
}

void DInput_Rescan()
{
    if (s_recordCount == 0 || !Backend()->IsLoaded()) return;
    std::list<JoystickDevice> found = EnumerateList();
    std::list<JoystickDevice> kept;
    for (JoystickDevice& entry : found) {
        auto known = std::find_if(s_devices.begin(), s_devices.end(),
                                  [&](const JoystickDevice& d) { return d.info.id == entry.info.id; });
        if (known != s_devices.end()) {
            kept.push_back(*known);
            s_devices.erase(known);
        } else {
            kept.push_back(entry);
            kept.back().pad = nullptr;
        }
    }
    // What is left of the old list has gone: its records become free first,
    // so a controller plugged in again takes the record it just gave back.
    for (JoystickDevice& gone : s_devices) {
        if (gone.pad) {
            gone.pad->SetConnected(false);
            gone.pad->SetDescription("");
            GiveBackRecord(gone.pad);
        }
        Backend()->Close(gone.info.id);
    }
    for (JoystickDevice& device : kept)
        if (device.pad == nullptr) Bind(device, TakeRecord());
    s_devices = std::move(kept);
}

void DInput_Shutdown()
{
    if (IJoystickDevices* backend = s_backend ? s_backend : s_sdlBackend)
        for (const JoystickDevice& device : s_devices) backend->Close(device.info.id);
    s_devices.clear();
    s_recordCount = 0;
    s_freeCount = 0;
    if (s_sdlBackend) {
        PlatformJoysticks_Destroy(s_sdlBackend);
        s_sdlBackend = nullptr;
    }
}
