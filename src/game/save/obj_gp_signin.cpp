// obj_gp_signin: the platform sign-in button. Its frame shows the button's
// state; the sign-in flow changes it, and a new button starts on frame 2.
#include "runtime/script_api.h"

namespace {

void bsl_Object_obj_gp_signin_Create_0(KVObjectBase* self, KVObjectBase* other);
bsl::EventFunction create_row("bsl_Object_obj_gp_signin_Create_0", bsl_Object_obj_gp_signin_Create_0);
bsl::Var image_index("image_index");

void bsl_Object_obj_gp_signin_Create_0(KVObjectBase* self, KVObjectBase* other)
{
    bsl::Event e("bsl_Object_obj_gp_signin_Create_0", self, other);
    e.Line(1);
    e.Var(image_index) = 2;
}

}  // namespace
