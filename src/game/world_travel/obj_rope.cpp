// obj_rope: its events written so far.
#include "runtime/script_api.h"

namespace {

void bsl_Object_obj_rope_Alarm_0(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction bsl_Object_obj_rope_Alarm_0_row("bsl_Object_obj_rope_Alarm_0", bsl_Object_obj_rope_Alarm_0);


// Alarm 0 is the rope's cooldown; nothing happens when it ends.
void bsl_Object_obj_rope_Alarm_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_rope_Alarm_0", self, other);
}

}  // namespace
