#pragma once
// The device mixer: one block of every audible source, resampled, panned and
// routed through the buses into the device format; then the sources move on.
#include <cstdint>

struct ALCdevice_struct;
struct ALsource;
struct ALbuffer;

void Device_Mix(ALCdevice_struct* device, void* output, uint32_t frames);
void Device_AdvanceSources(ALCdevice_struct* device, uint32_t frames);
// Before mixing `frames` on a device made after an output change: waits for
// real time to reach that many frames and advances the sources by the excess.
int64_t Device_CatchUp(ALCdevice_struct* device, uint32_t frames);
// Resampling step of a source in 1/16384 frames per output frame.
uint32_t Mix_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);
float Mix_ChannelFactor(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int sourceChannel,
                        int outputPosition);
// Nanoseconds of the last main-output block (0 before the first).
int64_t Device_LastMixTime();
void Device_ResetLastMixTime();
