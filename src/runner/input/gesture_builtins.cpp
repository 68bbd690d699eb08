#include "runner/input/gesture_builtins.h"

#include "runner/input/gestures.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

constexpr double kMicrosecondsPerSecond = 1000000.0;

// Times arrive in seconds and are kept in whole microseconds.
int64_t Microseconds(RValue* args) { return static_cast<int64_t>(KVGR(args, 0) * kMicrosecondsPerSecond); }
double Seconds(int64_t microseconds) { return static_cast<double>(microseconds) / kMicrosecondsPerSecond; }

GestureSettings& S() { return Gesture_Settings(); }

}  // namespace

// The setters take any value and leave the result as it is.
BUILTIN(F_GestureDragTime) { S().dragTime = Microseconds(args); }
BUILTIN(F_GestureDragDistance) { S().dragDistance = KVGF(args, 0); }
BUILTIN(F_GestureFlickSpeed) { S().flickSpeed = KVGF(args, 0); }
BUILTIN(F_GestureDoubleTapTime) { S().doubleTapTime = Microseconds(args); }
BUILTIN(F_GestureDoubleTapDistance) { S().doubleTapDistance = KVGF(args, 0); }
BUILTIN(F_GesturePinchDistance) { S().pinchDistance = KVGF(args, 0); }
BUILTIN(F_GesturePinchAngleTowards) { S().pinchAngleTowards = KVGF(args, 0); }
BUILTIN(F_GesturePinchAngleAway) { S().pinchAngleAway = KVGF(args, 0); }
BUILTIN(F_GestureRotateTime) { S().rotateTime = Microseconds(args); }
BUILTIN(F_GestureRotateAngle) { S().rotateAngle = KVGF(args, 0); }
BUILTIN(F_GestureTapCount) { S().tapCount = KVGB(args, 0); }

BUILTIN(F_GestureGetDragTime) { RValue_SetReal(result, Seconds(S().dragTime)); }
BUILTIN(F_GestureGetDragDistance) { RValue_SetReal(result, S().dragDistance); }
BUILTIN(F_GestureGetFlickSpeed) { RValue_SetReal(result, S().flickSpeed); }
BUILTIN(F_GestureGetDoubleTapTime) { RValue_SetReal(result, Seconds(S().doubleTapTime)); }
BUILTIN(F_GestureGetDoubleTapDistance) { RValue_SetReal(result, S().doubleTapDistance); }
BUILTIN(F_GestureGetPinchDistance) { RValue_SetReal(result, S().pinchDistance); }
BUILTIN(F_GestureGetPinchAngleTowards) { RValue_SetReal(result, S().pinchAngleTowards); }
BUILTIN(F_GestureGetPinchAngleAway) { RValue_SetReal(result, S().pinchAngleAway); }
BUILTIN(F_GestureGetRotateTime) { RValue_SetReal(result, Seconds(S().rotateTime)); }
BUILTIN(F_GestureGetRotateAngle) { RValue_SetReal(result, S().rotateAngle); }
BUILTIN(F_GestureGetTapCount) { RValue_SetReal(result, S().tapCount ? 1.0 : 0.0); }

void Function_Gesture_Init()
{
    Function_Add("gesture_drag_time", &F_GestureDragTime, 1, true);
    Function_Add("gesture_drag_distance", &F_GestureDragDistance, 1, true);
    Function_Add("gesture_flick_speed", &F_GestureFlickSpeed, 1, true);
    Function_Add("gesture_double_tap_time", &F_GestureDoubleTapTime, 1, true);
    Function_Add("gesture_double_tap_distance", &F_GestureDoubleTapDistance, 1, true);
    Function_Add("gesture_pinch_distance", &F_GesturePinchDistance, 1, true);
    Function_Add("gesture_pinch_angle_towards", &F_GesturePinchAngleTowards, 1, true);
    Function_Add("gesture_pinch_angle_away", &F_GesturePinchAngleAway, 1, true);
    Function_Add("gesture_rotate_time", &F_GestureRotateTime, 1, true);
    Function_Add("gesture_rotate_angle", &F_GestureRotateAngle, 1, true);
    Function_Add("gesture_tap_count", &F_GestureTapCount, 1, true);
    Function_Add("gesture_get_drag_time", &F_GestureGetDragTime, 0, true);
    Function_Add("gesture_get_drag_distance", &F_GestureGetDragDistance, 0, true);
    Function_Add("gesture_get_flick_speed", &F_GestureGetFlickSpeed, 0, true);
    Function_Add("gesture_get_double_tap_time", &F_GestureGetDoubleTapTime, 0, true);
    Function_Add("gesture_get_double_tap_distance", &F_GestureGetDoubleTapDistance, 0, true);
    Function_Add("gesture_get_pinch_distance", &F_GestureGetPinchDistance, 0, true);
    Function_Add("gesture_get_pinch_angle_towards", &F_GestureGetPinchAngleTowards, 0, true);
    Function_Add("gesture_get_pinch_angle_away", &F_GestureGetPinchAngleAway, 0, true);
    Function_Add("gesture_get_rotate_time", &F_GestureGetRotateTime, 0, true);
    Function_Add("gesture_get_rotate_angle", &F_GestureGetRotateAngle, 0, true);
    Function_Add("gesture_get_tap_count", &F_GestureGetTapCount, 0, true);
}
