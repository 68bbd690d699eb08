// obj_game_controler: its events written so far.
#include "runtime/script_api.h"

namespace {

void bsl_Object_obj_game_controler_Alarm_0(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction bsl_Object_obj_game_controler_Alarm_0_row("bsl_Object_obj_game_controler_Alarm_0", bsl_Object_obj_game_controler_Alarm_0);


// Alarm 0 is a countdown the controller's step reads; nothing happens when
// it ends.
void bsl_Object_obj_game_controler_Alarm_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_game_controler_Alarm_0", self, other);
}

}  // namespace
