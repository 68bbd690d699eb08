// Script asset Vec2:
//
//   function Vec2(x, y) constructor {
//       static made = 0;
//       made += 1;
//       self.x = x;
//       self.y = y;
//       length_sq = function() { return x * x + y * y; };
//   }
#include "sample_scripts.h"

RValue* bsl_Script_anon_40_6_40_bsl_Script_Vec2(KVObjectBase* self, KVObjectBase* other, RValue* result,
                                                 int32_t argc, RValue** argv);

bsl::Function Vec2("bsl_Script_Vec2", bsl_Script_Vec2);

namespace {
bsl::Function length_sq_function("bsl_Script_anon@6@bsl_Script_Vec2", bsl_Script_anon_40_6_40_bsl_Script_Vec2);
bsl::Var made("made");
bsl::Var x("x");
bsl::Var y("y");
bsl::Var length_sq("length_sq");
}  // namespace

RValue* bsl_Script_Vec2(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** argv)
{
    bsl::Script s("bsl_Script_Vec2", self, other, result, argc, argv);
    s.EnterConstructor(Vec2);
    KVObjectBase* statics = s.Statics(Vec2);
    s.Line(2);
    bsl::StaticVar(statics, made, 0);
    s.Line(3);
    bsl::MemberOf(statics, made) += 1;
    s.Line(4);
    s.Var(x) = s.Arg(0);
    s.Line(5);
    s.Var(y) = s.Arg(1);
    s.Line(6);
    s.Var(length_sq) = length_sq_function.Method(s.Self());
    return s.Return();
}

RValue* bsl_Script_anon_40_6_40_bsl_Script_Vec2(KVObjectBase* self, KVObjectBase* other, RValue* result,
                                                 int32_t argc, RValue** argv)
{
    bsl::Script s("bsl_Script_anon@6@bsl_Script_Vec2", self, other, result, argc, argv);
    s.Line(6);
    bsl::Value vx = s.Var(x);
    bsl::Value vy = s.Var(y);
    return s.Return(vx * vx + vy * vy);
}
