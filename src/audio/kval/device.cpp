#include "audio/kval/device.h"

#include <cmath>
#include <cstring>

#include "audio/kval/al_context.h"
#include "audio/kval/mixer.h"
#include "audio/kval/mixing.h"

namespace {

const KVAL_OutputBackend* g_backend = nullptr;
KVAL_OutputBackend g_backendCopy;

enum Channel { FL = 0, FR = 1, FC = 2, LFE = 3, BL = 4, BR = 5, BC = 6, SL = 7, SR = 8 };

struct Speaker {
    int channel;
    double angle;
};

int Layout(int32_t format, Speaker* panned, int* extra, int* extraCount, int* channels)
{
    *extraCount = 0;
    switch (format) {
    case 0x1100: case 0x1101: case 0x10010:
        panned[0] = {FC, 0};
        *channels = 1;
        return 1;
    case 0x1102: case 0x1103: case 0x10011:
        panned[0] = {FL, -90};
        panned[1] = {FR, 90};
        *channels = 2;
        return 2;
    case 0x1204: case 0x1205: case 0x1206:
        panned[0] = {BL, -135};
        panned[1] = {FL, -45};
        panned[2] = {FR, 45};
        panned[3] = {BR, 135};
        *channels = 4;
        return 4;
    case 0x120A: case 0x120B: case 0x120C:
        panned[0] = {BL, -110};
        panned[1] = {FL, -30};
        panned[2] = {FC, 0};
        panned[3] = {FR, 30};
        panned[4] = {BR, 110};
        extra[0] = LFE;
        *extraCount = 1;
        *channels = 6;
        return 5;
    case 0x120D: case 0x120E: case 0x120F:
        panned[0] = {SL, -90};
        panned[1] = {FL, -30};
        panned[2] = {FC, 0};
        panned[3] = {FR, 30};
        panned[4] = {SR, 90};
        panned[5] = {BC, 180};
        extra[0] = LFE;
        *extraCount = 1;
        *channels = 7;
        return 6;
    case 0x1210: case 0x1211: case 0x1212:
        panned[0] = {BL, -150};
        panned[1] = {SL, -90};
        panned[2] = {FL, -30};
        panned[3] = {FC, 0};
        panned[4] = {FR, 30};
        panned[5] = {SR, 90};
        panned[6] = {BR, 150};
        extra[0] = LFE;
        *extraCount = 1;
        *channels = 8;
        return 7;
    default: return 0;
    }
}

void NullThreadBlock(ALCdevice_null* device)
{
    kvalcRenderSamples(device, device->mixBlock, device->updateSize);
}

int NullDevice_ThreadMain(void* argument)
{
    auto* device = static_cast<ALCdevice_null*>(argument);
    const int bytes = Format_BytesPerSample(device->format);
    device->mixBlock = KVAL_Alloc(static_cast<size_t>(bytes) * device->channels * device->updateSize);
    int64_t start = KVAL_Now();
    const int64_t blockNanoseconds =
        static_cast<int64_t>(static_cast<double>(device->updateSize) / device->frequency * 1e6) * 1000;
    while (!device->thread.ShouldStop()) {
        int64_t due = static_cast<int64_t>(static_cast<double>(KVAL_Now() - start) / 1e9 * device->frequency);
        if (due < device->updateSize) {
            AudioThread::Sleep(1);
            continue;
        }
        while (due >= device->updateSize && !device->thread.ShouldStop()) {
            NullThreadBlock(device);
            start += blockNanoseconds;
            due -= device->updateSize;
        }
    }
    return 0;
}

int Render_ThreadMain(void* argument)
{
    auto* device = static_cast<ALCdevice_render*>(argument);
    const uint32_t frameBytes = static_cast<uint32_t>(Format_BytesPerSample(device->format) * device->channels);
    const uint32_t frames = device->bufferFrames;
    device->mixBlock = KVAL_Alloc(static_cast<size_t>(frameBytes) * frames);
    while (!device->thread.ShouldStop()) {
        // Keep about two of the backend's buffers queued.
        if (g_backendCopy.queued_bytes(device->handle) >= 2 * frames * frameBytes) {
            AudioThread::Sleep(1);
            continue;
        }
        Device_CatchUp(device, frames);
        kvalcRenderSamples(device, device->mixBlock, frames);
        if (g_backendCopy.queue(device->handle, device->mixBlock, frames * frameBytes) != 0) {
            KVAL_Log(2, "Error: Failed to release buffer to audio render client\n");
            break;
        }
    }
    return 0;
}

}  // namespace

int32_t Device_FormatFromOutput(const KVAL_OutputFormat& format)
{
    static const int kCounts[5] = {2, 4, 6, 7, 8};
    static const int32_t kFloat[5] = {0x10011, 0x1206, 0x120C, 0x120F, 0x1212};
    static const int32_t kInt16[5] = {0x1103, 0x1205, 0x120B, 0x120E, 0x1211};
    static const int32_t kInt8[5] = {0x1102, 0x1204, 0x120A, 0x120D, 0x1210};
    if (!format.isFloat && format.bitsPerSample != 8 && format.bitsPerSample != 16) return 0x10011;
    for (int i = 0; i < 5; ++i) {
        if (static_cast<int>(format.channels) == kCounts[i]) {
            return format.isFloat ? kFloat[i] : format.bitsPerSample == 16 ? kInt16[i] : kInt8[i];
        }
    }
    return format.isFloat ? 0x10010 : format.bitsPerSample == 16 ? 0x1101 : 0x1100;
}

void KVAL_SetOutputBackend(const KVAL_OutputBackend* backend)
{
    if (backend && backend->open && backend->queue && backend->queued_bytes && backend->close) {
        g_backendCopy = *backend;
        g_backend = &g_backendCopy;
    } else {
        g_backend = nullptr;
    }
}

ALCdevice_struct::~ALCdevice_struct() = default;

void ALCdevice_struct::UpdateFormat()
{
    static const int kQuad[4] = {FL, FR, BL, BR};
    static const int k51[6] = {FL, FR, FC, LFE, BL, BR};
    static const int k61[7] = {FL, FR, FC, LFE, BC, SL, SR};
    static const int k71[8] = {FL, FR, FC, LFE, BL, BR, SL, SR};
    const int* order = nullptr;
    int count = 0;
    switch (Format_Channels(format)) {
    case 4: order = kQuad; count = 4; break;
    case 6: order = k51; count = 6; break;
    case 7: order = k61; count = 7; break;
    case 8: order = k71; count = 8; break;
    default: return;
    }
    if (format == 0x10004 || format == 0x10005) return;
    for (int i = 0; i < count; ++i) speakerOrder[i] = order[i];
}

ALCdevice_null::~ALCdevice_null()
{
    thread.Join();
    KVAL_Free(mixBlock);
}

void ALCdevice_null::StartOutput() { thread.Start(NullDevice_ThreadMain, this); }
void ALCdevice_null::StopOutput() { thread.Join(); }

ALCdevice_render::~ALCdevice_render()
{
    thread.Join();
    KVAL_Free(mixBlock);
    if (handle && g_backend) g_backendCopy.close(handle);
}

void ALCdevice_render::OpenOutput(const char*)
{
    KVAL_OutputFormat have{48000, 2, 1, 32};
    handle = g_backend ? g_backendCopy.open(&have) : nullptr;
    if (!handle) {
        KVAL_RecordError(KVAL_INVALID_VALUE);
        return;
    }
    frequency = have.frequency;
    updateCount = 1;
    channels = static_cast<int32_t>(have.channels);
    format = Device_FormatFromOutput(have);
    // About 10 ms per block, as a shared-mode endpoint's period.
    bufferFrames = frequency / 100 > 0 ? frequency / 100 : 480;
}

void ALCdevice_render::StartOutput()
{
    if (handle) thread.Start(Render_ThreadMain, this);
}

void ALCdevice_render::StopOutput() { thread.Join(); }

int Device_PanningIndex(float front, float right)
{
    float sum = std::fabs(front) + std::fabs(right);
    int e = sum == 0.0f ? 0 : static_cast<int>(128.0f * std::fabs(right) / sum + 0.5f);
    int q = front >= 0 ? e : 256 - e;
    int index = right >= 0 ? q : 512 - q;
    return ((index % 512) + 512) % 512;
}

void Device_SetupPanning(ALCdevice_struct* device)
{
    Speaker panned[9];
    int extra[2];
    int extraCount = 0;
    int channels = device->channels;
    int count = Layout(device->format, panned, extra, &extraCount, &channels);
    memset(device->panning, 0, sizeof device->panning);
    if (count == 0) return;
    device->channels = channels;
    for (int i = 0; i < count; ++i) device->speakerOrder[i] = panned[i].channel;
    for (int i = 0; i < extraCount; ++i) device->speakerOrder[count + i] = extra[i];
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 512; ++k) {
        if (count == 1) {
            device->panning[k][panned[0].channel] = 1.0f;
            continue;
        }
        double d;
        if (k < 128) d = std::atan(static_cast<double>(k) / (128 - k));
        else if (k < 256) d = std::atan(static_cast<double>(k - 128) / (256 - k)) + pi / 2;
        else if (k < 384) d = std::atan(static_cast<double>(k - 256) / (384 - k)) - pi;
        else d = std::atan(static_cast<double>(k - 384) / (512 - k)) - pi / 2;
        bool placed = false;
        for (int i = 0; i + 1 < count; ++i) {
            double a0 = panned[i].angle * pi / 180.0, a1 = panned[i + 1].angle * pi / 180.0;
            if (a0 <= d && d < a1) {
                double t = (d - a0) * (pi / 2) / (a1 - a0);
                device->panning[k][panned[i].channel] = static_cast<float>(std::cos(t));
                device->panning[k][panned[i + 1].channel] = static_cast<float>(std::sin(t));
                placed = true;
                break;
            }
        }
        if (!placed) {
            double first = panned[0].angle * pi / 180.0, last = panned[count - 1].angle * pi / 180.0;
            if (d < first) d += 2 * pi;
            double t = (d - last) * (pi / 2) / (first + 2 * pi - last);
            device->panning[k][panned[count - 1].channel] = static_cast<float>(std::cos(t));
            device->panning[k][panned[0].channel] = static_cast<float>(std::sin(t));
        }
    }
    device->UpdateFormat();
}

ALCdevice_struct* Device_MakeRecord(bool null)
{
    ALCdevice_struct* device = null ? static_cast<ALCdevice_struct*>(new ALCdevice_null())
                                    : static_cast<ALCdevice_struct*>(new ALCdevice_render());
    device->catchUp = KVAL_DeviceChangedSinceStart() ? 1 : 0;
    return device;
}

ALCdevice_struct* kvalcOpenDevice(const char*)
{
    ALCdevice_struct* device = Device_MakeRecord(false);
    kvalGetError();
    device->OpenOutput("null");
    int32_t error = kvalGetError();
    if (error == 0) {
        Device_SetupPanning(device);
        error = kvalGetError();
    }
    if (error == 0) {
        device->ResetOutput();
        error = kvalGetError();
    }
    if (error == 0) {
        device->StartOutput();
        error = kvalGetError();
    }
    if (error == 0) return device;
    delete device;
    KVAL_Log(3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    KVAL_Log(3, "Note: No audio will be heard.\n");
    device = Device_MakeRecord(true);
    device->OpenOutput("null");
    Device_SetupPanning(device);
    device->ResetOutput();
    device->StartOutput();
    return device;
}

bool kvalcCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->StopOutput();
    device->CloseOutput();
    delete device;
    return true;
}

ALCdevice_struct* kvalcOpenLoopbackDevice()
{
    ALCdevice_struct* device = Device_MakeRecord(true);
    Device_SetupPanning(device);
    return device;
}

void kvalcRenderSamples(ALCdevice_struct* device, void* output, uint32_t frames)
{
    Device_Mix(device, output, frames);
    Device_AdvanceSources(device, frames);
}

void kvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* destination)
{
    if (parameter != 0x312) {
        KVAL_Log(1, "VAZuvuDa kvalcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (destination && size >= 1) destination[0] = device ? static_cast<int32_t>(device->CountInputSamples()) : 0;
}

const char* kvalcGetString(ALCdevice_struct* device, int32_t parameter)
{
    if (parameter == 0x1005) return device ? "VAZuvuDA Device" : nullptr;
    if (parameter == 0x310) {
        if (device) {
            KVAL_Log(1, "VAZuvuDa kvalcGetString currently does not support getting the name of a device\n");
            return nullptr;
        }
        // Capture is not built yet: the list of capture devices is empty.
        static const char kEmpty[2] = {0, 0};
        return kEmpty;
    }
    KVAL_Log(1, "VAZuvuDa kvalcGetString currently does not support parameter %d\n", parameter);
    return nullptr;
}

bool KVAL_HandleDeviceChange()
{
    if (!KVAL_ConsumeDeviceChange()) return false;
    AudioContext* context = kvalcGetCurrentContext();
    if (!context || !context->device) return true;
    kvalcCloseDevice(context->device);
    kvalcSetContextsDevice(context, nullptr);
    ALCdevice_struct* device = kvalcOpenDevice(nullptr);
    kvalcSetContextsDevice(context, device);
    if (AudioMixer* mixer = KVAL_GetMixer()) {
        mixer->OutputFormatChanged({device->frequency, static_cast<uint32_t>(device->channels)});
    }
    return true;
}
