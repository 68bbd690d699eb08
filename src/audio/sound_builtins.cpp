#include "audio/sound_builtins.h"

#include <cfloat>
#include <cmath>

#include "audio/audio_front.h"
#include "runtime/builtin_args.h"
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
}
