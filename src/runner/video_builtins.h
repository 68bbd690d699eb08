// The fourteen video_* built-ins over the single video player
// (assets/video/video_player.h); video_draw keeps the latest frame on a
// surface that scripts draw like any other. Registered with the
// miscellaneous built-ins (kavo_functions.h).
#pragma once

#include "runtime/builtin_signature.h"

void Video_RegisterBuiltins();

void F_VideoOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VideoClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VideoDraw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VideoPause(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VideoResume(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
