#pragma once
// The output device layer: the device record with its format, speaker layout
// and panning table; the null device that mixes on a timer and throws the
// result away; the render device that hands blocks to the host's output
// backend; and the kvalc entry points.
#include <cstdint>

#include "audio/kval/hooks.h"

// The host's sound output, installed at start-up (the headless form installs
// none, and every open then falls back to the null device).
struct KVAL_OutputFormat {
    uint32_t frequency;
    uint32_t channels;
    uint8_t isFloat;         // 32-bit float samples
    uint8_t bitsPerSample;   // integer depth when not float
};
struct KVAL_OutputBackend {
    // Opens the default output; fills the format; none on failure.
    void* (*open)(KVAL_OutputFormat* format);
    int (*queue)(void* handle, const void* data, uint32_t bytes);
    uint32_t (*queued_bytes)(void* handle);
    void (*close)(void* handle);
};
void KVAL_SetOutputBackend(const KVAL_OutputBackend* backend);
// The device format code of what the backend opened (float, 16-bit or 8-bit
// at 1, 2, 4, 6, 7 or 8 channels; any other depth is taken as stereo float).
int32_t Device_FormatFromOutput(const KVAL_OutputFormat& format);

struct ALCdevice_struct {
    virtual ~ALCdevice_struct();
    virtual void UpdateFormat();
    virtual void OpenOutput(const char*) {}
    virtual void CloseOutput() {}
    virtual void ResetOutput() {}
    virtual void StartOutput() {}
    virtual void StopOutput() {}
    virtual void OpenInput(uint32_t, uint32_t) {}
    virtual void CloseInput() {}
    virtual void StartInput() {}
    virtual void StopInput() {}
    virtual void ReadInputSamples(void*, uint32_t) {}
    virtual uint32_t CountInputSamples() { return 0; }
    virtual bool IsNull() const { return false; }

    int32_t reserved = 0;
    int32_t format = 0x1103;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600;
    uint32_t updateCount = 1;
    float reservedGain = 0.25f;
    uint32_t listenerMask = 1;
    int32_t channels = 2;
    int32_t speakerOrder[9] = {};
    float panning[512][9] = {};
    uint8_t catchUp = 0;
};

struct ALCdevice_null : ALCdevice_struct {
    ~ALCdevice_null() override;
    void StartOutput() override;
    void StopOutput() override;
    bool IsNull() const override { return true; }
    AudioThread thread;
    void* mixBlock = nullptr;
};

struct ALCdevice_render : ALCdevice_struct {
    ~ALCdevice_render() override;
    void OpenOutput(const char* name) override;
    void StartOutput() override;
    void StopOutput() override;
    AudioThread thread;
    void* mixBlock = nullptr;
    void* handle = nullptr;
    uint32_t bufferFrames = 0;
};

// Builds the layout of the device's format and fills its panning table.
void Device_SetupPanning(ALCdevice_struct* device);
// Panning row of a direction (front, right), 0 ahead, 128 right, 256 behind.
int Device_PanningIndex(float front, float right);
ALCdevice_struct* Device_MakeRecord(bool null);

ALCdevice_struct* kvalcOpenDevice(const char* name);
bool kvalcCloseDevice(ALCdevice_struct* device);
// A null device that is set up but whose thread does not run: the caller
// renders blocks itself with kvalcRenderSamples (tests, offline mixing).
ALCdevice_struct* kvalcOpenLoopbackDevice();
// Mixes `frames` frames into output (device format) and advances the sources.
void kvalcRenderSamples(ALCdevice_struct* device, void* output, uint32_t frames);
void kvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* destination);
const char* kvalcGetString(ALCdevice_struct* device, int32_t parameter);
// Closes the context's device and opens a new one when the default output
// changed; tells the mixer's effects the new format. The library tick calls it.
bool KVAL_HandleDeviceChange();
