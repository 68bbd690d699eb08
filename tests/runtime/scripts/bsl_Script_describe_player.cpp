// Script asset describe_player:
//
//   global.descriptions = 0;
//   function describe_player(name, level) {
//       if (level == undefined) level = 1;
//       global.descriptions += 1;
//       return $"{string_upper(name)} (level {level})";
//   }
#include "sample_scripts.h"

namespace {
bsl::Function describe_player("bsl_Script_describe_player", bsl_Script_describe_player);
bsl::Function describe_player_asset("bsl_GlobalScript_describe_player", bsl_GlobalScript_describe_player);
bsl::Builtin string_upper("string_upper");
bsl::Var descriptions("descriptions");
bsl::Var describe_player_name("describe_player");
}  // namespace

RValue* bsl_GlobalScript_describe_player(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                         RValue** argv)
{
    bsl::Script s("bsl_GlobalScript_describe_player", self, other, result, argc, argv);
    bsl::Global(describe_player_name) = describe_player.Method();
    s.Line(1);
    bsl::Global(descriptions) = 0;
    return s.Return();
}

RValue* bsl_Script_describe_player(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                   RValue** argv)
{
    bsl::Script s("bsl_Script_describe_player", self, other, result, argc, argv);
    bsl::Value name = s.Arg(0);
    bsl::Value level = s.Arg(1);
    s.Line(3);
    if (level.IsUndefined()) level = 1;
    s.Line(4);
    bsl::Global(descriptions) += 1;
    s.Line(5);
    return s.Return(s.Format("{0} (level {1})", string_upper(s, name), level));
}
