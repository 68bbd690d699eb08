#include "audio/sound_builtins.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "audio/audio_front.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/object_base.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;

bool Given(RValue* args, int n) { return RValue_Kind(&args[n]) != VALUE_UNDEFINED; }

double ClampGain(double gain) { return std::isnan(gain) || gain < 0 ? 0.0 : gain; }
double ClampOffset(double offset) { return offset == -1.0 ? offset : (offset < 0 || std::isnan(offset) ? 0.0 : offset); }
double ClampPitch(double pitch) { return pitch < kSmallestNormal || std::isnan(pitch) ? kSmallestNormal : pitch; }

// The optional gain, offset, pitch and mask after `mandatory` arguments: read
// only when one to four of them are passed; an undefined one is skipped.
void ReadOptional(AudioPlayParams* params, int argc, RValue* args, int mandatory)
{
    int extra = argc - mandatory;
    if (extra < 1 || extra > 4) return;
    if (Given(args, mandatory)) params->gain = ClampGain(KVGR(args, mandatory));
    if (extra >= 2 && Given(args, mandatory + 1)) params->offset = ClampOffset(KVGR(args, mandatory + 1));
    if (extra >= 3 && Given(args, mandatory + 2)) params->pitch = ClampPitch(KVGR(args, mandatory + 2));
    if (extra >= 4 && Given(args, mandatory + 3)) params->listenerMask = KVGU32(args, mandatory + 3);
}

void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

}  // namespace

BUILTIN(F_AudioPlaySound)
{
    if (argc < 3) {
        Error_Raise("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams params;
    params.soundId = Arg_GetRef(args, 0, REFTYPE_SOUND, false);
    params.priority = KVGR(args, 1);
    params.loop = KVGB(args, 2);
    ReadOptional(&params, argc, args, 3);
    RValue_SetReal(result, Audio_SoundPlay(params));
}

BUILTIN(F_AudioPlaySoundAt)
{
    if (argc < 9) {
        Error_Raise("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    AudioPlayParams params;
    params.mode = 1;
    params.soundId = Arg_GetRef(args, 0, REFTYPE_SOUND, false);
    for (int i = 0; i < 3; ++i) params.position[i] = static_cast<float>(KVGR(args, 1 + i));
    params.referenceDistance = static_cast<float>(KVGR(args, 4));
    params.maxDistance = static_cast<float>(KVGR(args, 5));
    params.falloffFactor = static_cast<float>(KVGR(args, 6));
    params.loop = KVGB(args, 7);
    params.priority = KVGR(args, 8);
    ReadOptional(&params, argc, args, 9);
    RValue_SetReal(result, Audio_SoundPlay(params));
}

BUILTIN(F_AudioPlaySoundOn)
{
    if (argc < 4) {
        Error_Raise("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams params;
    params.mode = 2;
    params.emitterIndex = KVGI32(args, 0);
    params.soundId = Arg_GetRef(args, 1, REFTYPE_SOUND, false);
    params.loop = KVGB(args, 2);
    params.priority = KVGR(args, 3);
    ReadOptional(&params, argc, args, 4);
    RValue_SetReal(result, Audio_SoundPlay(params));
}

BUILTIN(F_AudioPlaySoundExt)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_OBJECT) {
        Error_Raise("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    KVObjectBase* object = Arg_GetStruct(args, 0);
    AudioPlayParams params;
    auto member = [](KVObjectBase* from, const char* name) -> const RValue* {
        const RValue* value = from ? Struct_FindMember(from, name) : nullptr;
        return value && RValue_Kind(value) != VALUE_UNDEFINED ? value : nullptr;
    };
    if (const RValue* v = member(object, "sound")) params.soundId = RValue_ToInt32(v);
    if (const RValue* v = member(object, "priority")) params.priority = RValue_ToReal(v);
    if (const RValue* v = member(object, "loop")) params.loop = RValue_ToBool(v);
    if (const RValue* v = member(object, "gain")) params.gain = ClampGain(RValue_ToReal(v));
    if (const RValue* v = member(object, "offset")) params.offset = ClampOffset(RValue_ToReal(v));
    if (const RValue* v = member(object, "pitch")) params.pitch = ClampPitch(RValue_ToReal(v));
    if (const RValue* v = member(object, "emitter")) {
        params.mode = 2;
        params.emitterIndex = RValue_ToInt32(v);
    } else if (const RValue* v = member(object, "position")) {
        params.mode = 1;
        KVObjectBase* position = RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
        static const char* const kFields[] = {"x", "y", "z", "falloff_ref", "falloff_max", "falloff_fac"};
        float* targets[] = {&params.position[0], &params.position[1], &params.position[2],
                            &params.referenceDistance, &params.maxDistance, &params.falloffFactor};
        for (int i = 0; i < 6; ++i)
            if (const RValue* f = member(position, kFields[i])) *targets[i] = static_cast<float>(RValue_ToReal(f));
    }
    if (const RValue* v = member(object, "listener_mask")) params.listenerMask = static_cast<uint32_t>(RValue_ToInt32(v));
    RValue_SetReal(result, Audio_SoundPlay(params));
}

BUILTIN(F_AudioStopSound) { Audio_SoundStop(KVGI32(args, 0)); }
BUILTIN(F_AudioIsPlaying) { SetBool(result, Audio_SoundIsPlaying(KVGI32(args, 0))); }

BUILTIN(F_AudioSoundGain)
{
    int32_t time = argc >= 3 && Given(args, 2) ? KVGI32(args, 2) : 0;
    Audio_SoundSetGain(KVGI32(args, 0), KVGF(args, 1), time);
}

namespace {

BUILTIN(F_AudioPauseSound) { Audio_SoundPause(KVGI32(args, 0)); }
BUILTIN(F_AudioResumeSound) { Audio_SoundResume(KVGI32(args, 0)); }
BUILTIN(F_AudioPauseAll) { Audio_SoundPauseAll(); }
BUILTIN(F_AudioResumeAll) { Audio_SoundResumeAll(); }
BUILTIN(F_AudioStopAll) { Audio_SoundStopAll(false); }
BUILTIN(F_AudioIsPaused) { SetBool(result, Audio_SoundIsPaused(KVGI32(args, 0))); }
BUILTIN(F_AudioExists) { SetBool(result, Audio_SoundExists(Arg_GetRef(args, 0, REFTYPE_SOUND, true))); }
BUILTIN(F_AudioSoundIsPlayable) { SetBool(result, Audio_SoundExists(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundGetGain) { RValue_SetReal(result, Audio_SoundGetGain(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundPitch) { Audio_SoundSetPitch(KVGI32(args, 0), KVGF(args, 1)); }
BUILTIN(F_AudioSoundGetPitch) { RValue_SetReal(result, Audio_SoundGetPitch(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundSetTrackPosition) { Audio_SoundSetPlaybackPosition(KVGI32(args, 0), KVGF(args, 1)); }
BUILTIN(F_AudioSoundGetTrackPosition) { RValue_SetReal(result, Audio_SoundGetPlaybackPosition(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundLength) { RValue_SetReal(result, Audio_SoundGetDuration(KVGI32(args, 0))); }
BUILTIN(F_AudioGetName) { RValue_SetString(result, Audio_SoundGetName(KVGI32(args, 0))); }
BUILTIN(F_AudioChannelNum) { Audio_EngineSetNumVoices(KVGI32(args, 0)); }
BUILTIN(F_AudioSystem) { RValue_SetReal(result, 1.0); }
BUILTIN(F_AudioSystemIsInitialised) { SetBool(result, true); }
BUILTIN(F_AudioThrowOnError) { Audio_SetThrowOnError(KVGB(args, 0)); }
BUILTIN(F_AudioSystemIsAvailable) { SetBool(result, Audio_EngineIsAvailable()); }
BUILTIN(F_AudioSoundLoop) { Audio_LoopSetState(KVGI32(args, 0), KVGB(args, 1)); }
BUILTIN(F_AudioSoundGetLoop) { SetBool(result, Audio_LoopGetState(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundLoopStart) { Audio_LoopSetStart(KVGI32(args, 0), KVGR(args, 1)); }
BUILTIN(F_AudioSoundGetLoopStart) { RValue_SetReal(result, Audio_LoopGetStart(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundLoopEnd) { Audio_LoopSetEnd(KVGI32(args, 0), KVGR(args, 1)); }
BUILTIN(F_AudioSoundGetLoopEnd) { RValue_SetReal(result, Audio_LoopGetEnd(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundSetListenerMask) { Audio_SoundSetListenerMask(KVGI32(args, 0), KVGU32(args, 1)); }
BUILTIN(F_AudioSoundGetListenerMask)
{
    RValue_SetReal(result, static_cast<int32_t>(Audio_SoundGetListenerMask(KVGI32(args, 0))));
}
BUILTIN(F_AudioGetType) { RValue_SetReal(result, Audio_SoundGetType(KVGI32(args, 0))); }
BUILTIN(F_AudioSoundGetAsset)
{
    int32_t asset = Audio_SoundGetIdFromVoice(KVGI32(args, 0));
    if (asset == -1)
        RValue_SetUndefined(result);
    else
        RValue_SetRefValue(result, REFTYPE_SOUND, asset);
}
BUILTIN(F_AudioDebug)
{
    bool on = KVGB(args, 0);
    Audio_SetDebugViewFlags(on ? 0x40000010u : 0u);
    Audio_EngineSetDebugMode(on);
}
BUILTIN(F_LinToDb) { RValue_SetReal(result, Audio_LinToDb(KVGR(args, 0))); }
BUILTIN(F_DbToLin) { RValue_SetReal(result, Audio_DbToLin(KVGR(args, 0))); }

BUILTIN(F_AudioGroupLoad) { SetBool(result, Audio_GroupLoad(KVGI32(args, 0))); }
BUILTIN(F_AudioGroupUnload) { SetBool(result, Audio_GroupUnload(KVGI32(args, 0))); }
BUILTIN(F_AudioGroupIsLoaded) { SetBool(result, Audio_GroupIsLoaded(KVGI32(args, 0))); }
BUILTIN(F_AudioGroupLoadProgress) { RValue_SetReal(result, Audio_GroupGetLoadProgress(KVGI32(args, 0))); }
BUILTIN(F_AudioGroupName) { RValue_SetString(result, Audio_GroupGetName(KVGI32(args, 0)).c_str()); }
BUILTIN(F_AudioGroupGetAssets)
{
    std::vector<int32_t> ids = Audio_GroupGetAssetIds(KVGI32(args, 0));
    RValue_SetNewArray(result);
    for (int32_t i = static_cast<int32_t>(ids.size()) - 1; i >= 0; --i)
        RValue_SetInt32(Array_PrepareWrite(result, i), ids[static_cast<size_t>(i)]);
}
BUILTIN(F_AudioGroupSetGain)
{
    int32_t time = argc >= 3 && Given(args, 2) ? KVGI32(args, 2) : 0;
    Audio_GroupSetGain(KVGI32(args, 0), KVGF(args, 1), time);
}
BUILTIN(F_AudioGroupGetGain) { RValue_SetReal(result, Audio_GroupGetGain(KVGI32(args, 0))); }
BUILTIN(F_AudioGroupStopAll) { Audio_GroupStopAll(KVGI32(args, 0)); }
BUILTIN(F_AudioSoundGetAudioGroup) { RValue_SetReal(result, Audio_SoundGetGroupId(KVGI32(args, 0))); }

// The music built-ins of an older audio system only say so.
#define DEPRECATED(function, name)                                \
    BUILTIN(function) { g_pDebugConsole->Output(name " :: deprecated function\n"); }
DEPRECATED(F_AudioPlayMusic, "audio_play_music")
DEPRECATED(F_AudioStopMusic, "audio_stop_music")
DEPRECATED(F_AudioPauseMusic, "audio_pause_music")
DEPRECATED(F_AudioResumeMusic, "audio_resume_music")
DEPRECATED(F_AudioMusicGain, "audio_music_gain")
BUILTIN(F_AudioMusicIsPlaying)
{
    g_pDebugConsole->Output("audio_music_is_playing :: deprecated function\n");
    SetBool(result, false);
}

}  // namespace

void Function_Sound_Init()
{
    Function_Add("audio_play_sound", F_AudioPlaySound, -1, true);
    Function_Add("audio_play_sound_at", F_AudioPlaySoundAt, -1, true);
    Function_Add("audio_stop_sound", F_AudioStopSound, 1, true);
    Function_Add("audio_pause_sound", F_AudioPauseSound, 1, true);
    Function_Add("audio_resume_sound", F_AudioResumeSound, 1, true);
    Function_Add("audio_pause_all", F_AudioPauseAll, 0, true);
    Function_Add("audio_resume_all", F_AudioResumeAll, 0, true);
    Function_Add("audio_stop_all", F_AudioStopAll, 0, true);
    Function_Add("audio_is_playing", F_AudioIsPlaying, 1, true);
    Function_Add("audio_is_paused", F_AudioIsPaused, 1, true);
    Function_Add("audio_exists", F_AudioExists, 1, true);
    Function_Add("audio_sound_is_playable", F_AudioSoundIsPlayable, 1, true);
    Function_Add("audio_sound_gain", F_AudioSoundGain, -1, true);
    Function_Add("audio_sound_get_gain", F_AudioSoundGetGain, 1, true);
    Function_Add("audio_sound_pitch", F_AudioSoundPitch, 2, true);
    Function_Add("audio_sound_get_pitch", F_AudioSoundGetPitch, 1, true);
    Function_Add("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, true);
    Function_Add("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, true);
    Function_Add("audio_sound_length", F_AudioSoundLength, 1, true);
    Function_Add("audio_get_name", F_AudioGetName, 1, true);
    Function_Add("audio_channel_num", F_AudioChannelNum, 1, true);
    Function_Add("audio_system", F_AudioSystem, 0, true);
    Function_Add("audio_system_is_initialised", F_AudioSystemIsInitialised, 0, true);
    Function_Add("audio_throw_on_error", F_AudioThrowOnError, 1, true);
    Function_Add("audio_play_music", F_AudioPlayMusic, 2, true);
    Function_Add("audio_stop_music", F_AudioStopMusic, 0, true);
    Function_Add("audio_pause_music", F_AudioPauseMusic, 0, true);
    Function_Add("audio_resume_music", F_AudioResumeMusic, 0, true);
    Function_Add("audio_music_gain", F_AudioMusicGain, 2, true);
    Function_Add("audio_music_is_playing", F_AudioMusicIsPlaying, 0, true);
    Function_Add("audio_play_sound_on", F_AudioPlaySoundOn, -1, true);
    Function_Add("audio_play_sound_ext", F_AudioPlaySoundExt, 1, true);
    Function_Add("audio_system_is_available", F_AudioSystemIsAvailable, 0, true);
    Function_Add("audio_sound_loop", F_AudioSoundLoop, 2, true);
    Function_Add("audio_sound_get_loop", F_AudioSoundGetLoop, 1, true);
    Function_Add("audio_sound_loop_start", F_AudioSoundLoopStart, 2, true);
    Function_Add("audio_sound_get_loop_start", F_AudioSoundGetLoopStart, 1, true);
    Function_Add("audio_sound_loop_end", F_AudioSoundLoopEnd, 2, true);
    Function_Add("audio_sound_get_loop_end", F_AudioSoundGetLoopEnd, 1, true);
    Function_Add("audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, true);
    Function_Add("audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, true);
    Function_Add("audio_get_type", F_AudioGetType, 1, true);
    Function_Add("audio_sound_get_asset", F_AudioSoundGetAsset, 1, true);
    Function_Add("audio_debug", F_AudioDebug, 1, true);
    Function_Add("lin_to_db", F_LinToDb, 1, true);
    Function_Add("db_to_lin", F_DbToLin, 1, true);
    Function_Add("audio_group_load", F_AudioGroupLoad, 1, true);
    Function_Add("audio_group_unload", F_AudioGroupUnload, 1, true);
    Function_Add("audio_group_is_loaded", F_AudioGroupIsLoaded, 1, true);
    Function_Add("audio_group_load_progress", F_AudioGroupLoadProgress, 1, true);
    Function_Add("audio_group_name", F_AudioGroupName, 1, true);
    Function_Add("audio_group_get_assets", F_AudioGroupGetAssets, 1, true);
    Function_Add("audio_group_set_gain", F_AudioGroupSetGain, 2, true);
    Function_Add("audio_group_get_gain", F_AudioGroupGetGain, 1, true);
    Function_Add("audio_group_stop_all", F_AudioGroupStopAll, 1, true);
    Function_Add("audio_sound_get_audio_group", F_AudioSoundGetAudioGroup, 1, true);
}
