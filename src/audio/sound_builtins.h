// The script-facing sound playback built-ins: argument reading with their
// messages and results, and the registration routine. The front end holds
// all state.
#pragma once

#include "runtime/builtin_signature.h"

void Function_Sound_Init();

BUILTIN(F_AudioPlaySound);
BUILTIN(F_AudioPlaySoundAt);
BUILTIN(F_AudioStopSound);
BUILTIN(F_AudioIsPlaying);
BUILTIN(F_AudioSoundGain);
