#include "world/motion_builtins.h"

#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "world/collision_queries.h"
#include "world/instance_motion.h"

namespace {

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

bool Given(int argc, RValue* args, int n) { return argc > n && RValue_Kind(&args[n]) != VALUE_UNDEFINED; }

}  // namespace

BUILTIN(F_MotionSet)
{
    if (!IsInstance(self)) {
        Error_Raise("motion_set() can only be called from an instance\n");
        return;
    }
    const float direction = KVGF(args, 0), speed = KVGF(args, 1);
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

BUILTIN(F_MotionAdd)
{
    if (!IsInstance(self)) {
        Error_Raise("motion_add() can only be called from an instance\n");
        return;
    }
    self->AddMotion(KVGF(args, 0), KVGF(args, 1));
}

BUILTIN(F_MoveAndCollide)
{
    if (!IsInstance(self)) {
        Error_Raise("Error:: move_and_collide::current self is not an instance");
        return;
    }
    RValue_SetNewArray(result);
    const float dx = KVGF(args, 0), dy = KVGF(args, 1);
    MoveAndCollideSettings settings;
    if (Given(argc, args, 3)) settings.iterations = KVGI32(args, 3);
    if (argc >= 6) {
        if (Given(argc, args, 4)) settings.xoff = KVGF(args, 4);
        if (Given(argc, args, 5)) settings.yoff = KVGF(args, 5);
    }
    if (argc >= 8) {
        if (Given(argc, args, 6)) settings.maxXMove = KVGF(args, 6);
        if (Given(argc, args, 7)) settings.maxYMove = KVGF(args, 7);
    }
    RValue* target = &args[2];
    if (RValue_Kind(target) == VALUE_REAL) {
        if (target->real == INSTANCE_ID_SELF) RValue_InitReal(target, self->m_id);
        else if (target->real == INSTANCE_ID_OTHER && IsInstance(other)) RValue_InitReal(target, other->m_id);
        else if (target->real == INSTANCE_ID_NOONE) return;
    }
    std::vector<int64_t> hits;
    Instance_MoveAndCollide(self, dx, dy, target, settings, &hits);
    for (int64_t hit : hits) {
        RValue value;
        RValue_InitReal(&value, 0);
        RValue_SetRefValue(&value, static_cast<int32_t>(static_cast<uint64_t>(hit) >> 32),
                           static_cast<int32_t>(hit & 0xFFFFFFFF));
        Array_Push(result, &value);
    }
}

BUILTIN(F_MoveBounceSolid) { Instance_MoveBounce(self, KVGB(args, 0), false); }
BUILTIN(F_MoveBounceAll) { Instance_MoveBounce(self, KVGB(args, 0), true); }
BUILTIN(F_MoveContactSolid) { Instance_MoveContact(self, KVGF(args, 0), KVGF(args, 1), false); }
BUILTIN(F_MoveContactAll) { Instance_MoveContact(self, KVGF(args, 0), KVGF(args, 1), true); }
BUILTIN(F_MoveOutsideSolid) { Instance_MoveOutside(self, KVGF(args, 0), KVGF(args, 1), false); }
BUILTIN(F_MoveOutsideAll) { Instance_MoveOutside(self, KVGF(args, 0), KVGF(args, 1), true); }

BUILTIN(F_MoveRandom)
{
    if (!IsInstance(self)) {
        Error_Raise("move_random() can only be called from an instance\n");
        return;
    }
    Instance_MoveRandom(self, KVGI32(args, 0), KVGI32(args, 1));
}

BUILTIN(F_MoveSnap) { Instance_MoveSnap(self, KVGF(args, 0), KVGF(args, 1)); }
BUILTIN(F_MoveTowardsPoint) { Instance_MoveTowardsPoint(self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2)); }

BUILTIN(F_MoveWrap)
{
    if (!IsInstance(self)) return;
    Instance_MoveWrap(self, KVGB(args, 0), KVGB(args, 1), KVGF(args, 2));
}
