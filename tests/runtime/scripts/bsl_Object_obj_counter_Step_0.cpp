// obj_counter, Step event:
//
//   total = 0;
//   with (obj_coin) {
//       other.total += value;
//   }
//   var report = method(self, counter_report);
//   report(total);
#include "sample_scripts.h"

namespace {
bsl::EventFunction step("bsl_Object_obj_counter_Step_0", bsl_Object_obj_counter_Step_0);
bsl::Var total("total");
bsl::Var value("value");
}  // namespace

void bsl_Object_obj_counter_Step_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_counter_Step_0", self, other);
    e.Line(1);
    e.Var(total) = 0;
    e.Line(2);
    for (bsl::With with(e, obj_coin); with.Next();) {
        e.Line(3);
        bsl::MemberOf(e.Other(), total) += e.Var(value);
    }
    e.Line(5);
    bsl::Value report = counter_report.Method(e.Self());
    e.Line(6);
    e.CallValue(report, e.Var(total));
}
