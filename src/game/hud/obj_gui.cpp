// obj_gui: its events written so far.
#include "runtime/script_api.h"

namespace {

void bsl_Object_obj_gui_Alarm_3(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction bsl_Object_obj_gui_Alarm_3_row("bsl_Object_obj_gui_Alarm_3", bsl_Object_obj_gui_Alarm_3);
void bsl_Object_obj_gui_Alarm_4(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction bsl_Object_obj_gui_Alarm_4_row("bsl_Object_obj_gui_Alarm_4", bsl_Object_obj_gui_Alarm_4);


// The HUD's alarms 3 and 4 are countdowns its other events read; nothing
// happens when they end.
void bsl_Object_obj_gui_Alarm_3(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_gui_Alarm_3", self, other);
}

void bsl_Object_obj_gui_Alarm_4(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_gui_Alarm_4", self, other);
}

}  // namespace
