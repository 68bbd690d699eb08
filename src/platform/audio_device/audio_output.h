// The sound card's output, on SDL2's audio: an endpoint the engine pushes
// interleaved blocks to (no callback: the audio library's own render thread
// keeps it fed), how much it still holds, and a notice when the endpoint in
// use goes away. Only this layer starts SDL's audio.
#pragma once

#include <cstdint>
#include <string>

struct PlatformAudioOutput;

// What the endpoint plays.
struct PlatformAudioFormat {
    uint32_t frequency = 0;
    uint32_t channels = 0;
    bool isFloat = false;
    uint8_t bitsPerSample = 0;  // 32 for float
};

// Opens the default output asking for 48,000 Hz, 32-bit float, stereo, and
// takes the rate and the channel count the endpoint prefers. A channel count
// whose interleaving the engine does not know (any but 2, 4, 6, 7 and 8) is
// opened again as exactly stereo, and the system converts. Null and the
// reason in error when there is no output; every open starts SDL's audio
// (counted: Close stops it).
PlatformAudioOutput* PlatformAudio_OpenOutput(PlatformAudioFormat* have, std::string* error);
// Appends a block in the endpoint's format; false (with the reason) when refused.
bool PlatformAudio_Queue(PlatformAudioOutput* output, const void* data, uint32_t bytes, std::string* error);
// Bytes queued and not yet played.
uint32_t PlatformAudio_QueuedBytes(PlatformAudioOutput* output);
void PlatformAudio_CloseOutput(PlatformAudioOutput* output);
// The system's number of the endpoint (what its removal notice names).
uint32_t PlatformAudio_EndpointId(const PlatformAudioOutput* output);
// The name of the system's audio driver while an output is open, else "".
std::string PlatformAudio_DriverName();

// Called, on whichever thread the system reports it, when an open output
// endpoint is removed; one routine for the process (null removes it). An
// endpoint removed while nobody uses it, or a capture endpoint, is no notice.
void PlatformAudio_WatchRemoval(void (*on_removed)());
// The check the system's removal notice runs: true (and the routine called)
// when device_id is an output endpoint in use.
bool PlatformAudio_OnEndpointRemoved(uint32_t device_id, bool capture);
