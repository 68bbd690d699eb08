// Script asset counter_report:
//
//   function counter_report(amount) {
//       reported = amount;
//       global.last_report = amount;
//   }
#include "sample_scripts.h"

bsl::Function counter_report("bsl_Script_counter_report", bsl_Script_counter_report);

namespace {
bsl::Var reported("reported");
bsl::Var last_report("last_report");
}  // namespace

RValue* bsl_Script_counter_report(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                  RValue** argv)
{
    bsl::Script s("bsl_Script_counter_report", self, other, result, argc, argv);
    s.Line(2);
    s.Var(reported) = s.Arg(0);
    s.Line(3);
    bsl::Global(last_report) = s.Arg(0);
    return s.Return();
}
