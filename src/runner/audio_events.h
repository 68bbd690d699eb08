// What the audio core tells the game through asynchronous events: a sound
// instance that ended (80), an audio group that finished loading (72) and,
// once the game has started, whether it has sound at all (75).
#pragma once

#include <cstdint>

#include "audio/kval/audio_main.h"

// {"sound_id", "asset_id", "was_stopped"} as event 80.
void AudioEvents_PostEndOfPlayback(const AudioEndOfPlayback& record);
// {"type": "audiogroup_load", "group_id"} as event 72.
void AudioEvents_PostGroupLoaded(int32_t group);
// {"event_type": "audio_system_status", "status": "available" or
// "unavailable"} as event 75.
void AudioEvents_PostSystemStatus();
