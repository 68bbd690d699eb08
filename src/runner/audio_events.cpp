#include "runner/audio_events.h"

#include "audio/audio_front.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"

void AudioEvents_PostEndOfPlayback(const AudioEndOfPlayback& record)
{
    int32_t map = DsMap_Create(256);
    DsMap_AddReal(map, "sound_id", record.instanceId);
    DsMap_AddReal(map, "asset_id", record.assetIndex);
    DsMap_AddReal(map, "was_stopped", record.wasStopped);
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_AUDIO_PLAYBACK_ENDED);
}

void AudioEvents_PostGroupLoaded(int32_t group)
{
    int32_t map = DsMap_Create(256);
    DsMap_AddString(map, "type", "audiogroup_load");
    DsMap_AddReal(map, "group_id", group);
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SAVE_LOAD);
}

void AudioEvents_PostSystemStatus()
{
    int32_t map = DsMap_Create(256);
    DsMap_AddString(map, "event_type", "audio_system_status");
    DsMap_AddString(map, "status", Audio_SystemAvailable() ? "available" : "unavailable");
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SYSTEM);
}
