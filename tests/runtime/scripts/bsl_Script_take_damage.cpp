// Script asset take_damage, and obj_player's Step event that calls it:
//
//   function take_damage(amount) {
//       hp -= clamp(amount, 0, 100);
//       return hp;
//   }
//
//   // obj_player, Step
//   take_damage("lots");
#include "sample_scripts.h"

namespace {
bsl::Function take_damage("bsl_Script_take_damage", bsl_Script_take_damage);
bsl::EventFunction player_step("bsl_Object_obj_player_Step_0", bsl_Object_obj_player_Step_0);
bsl::Builtin clamp("clamp");
bsl::Var hp("hp");
}  // namespace

RValue* bsl_Script_take_damage(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                               RValue** argv)
{
    bsl::Script s("bsl_Script_take_damage", self, other, result, argc, argv);
    s.Line(2);
    s.Var(hp) -= clamp(s, s.Arg(0), 0, 100);
    s.Line(3);
    return s.Return(s.Var(hp));
}

void bsl_Object_obj_player_Step_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_player_Step_0", self, other);
    e.Line(1);
    e.Call(bsl_Script_take_damage, "lots");
}
