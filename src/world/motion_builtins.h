// The motion built-ins: set or add motion, slide with collisions, bounce,
// step into contact or out of overlap, snap, wrap and random places. They
// read their arguments and call world/collision_queries.h and
// world/instance_motion.h.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_MotionSet);
BUILTIN(F_MotionAdd);
BUILTIN(F_MoveAndCollide);
BUILTIN(F_MoveBounceSolid);
BUILTIN(F_MoveBounceAll);
BUILTIN(F_MoveContactSolid);
BUILTIN(F_MoveContactAll);
BUILTIN(F_MoveOutsideSolid);
BUILTIN(F_MoveOutsideAll);
BUILTIN(F_MoveRandom);
BUILTIN(F_MoveSnap);
BUILTIN(F_MoveTowardsPoint);
BUILTIN(F_MoveWrap);
