// obj_player: its events written so far.
#include "runtime/script_api.h"

namespace {

void bsl_Object_obj_player_Alarm_6(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction bsl_Object_obj_player_Alarm_6_row("bsl_Object_obj_player_Alarm_6", bsl_Object_obj_player_Alarm_6);


// Alarm 6 is a countdown the player's step reads; it has an event only so
// that it counts down (alarms count only where the object has the event).
void bsl_Object_obj_player_Alarm_6(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_player_Alarm_6", self, other);
}

}  // namespace
