#pragma once
// A source's speaker gains and pitch factor for one block: listener frame,
// distance models, cone, Doppler shift and panning over the device's speakers.
#include "audio/kval/al_context.h"

struct ALCdevice_struct;

void Source_CalcGains(const ALsource* source, const AudioContext* context, const ALCdevice_struct* device, float gain,
                      SourceGains* out, bool panning);
