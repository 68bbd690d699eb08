#include "world/timeline_builtins.h"

#include "data/methods/method_values.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"
#include "world/timeline.h"

namespace {

// A timeline argument range-checked against the timeline slots.
int32_t TimeLineIndex(RValue* args, int n)
{
    return Arg_GetRefIndex(args, n, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, false, false);
}
CTimeLine* TimeLineOf(RValue* args, int n) { return TimeLine_Get(TimeLineIndex(args, n)); }

BUILTIN(F_TimeLineExists)
{
    RValue_SetReal(result, TimeLine_Exists(Arg_GetRef(args, 0, REFTYPE_TIMELINE, true)) ? 1 : 0);
}

BUILTIN(F_TimeLineGetName)
{
    const char* name = TimeLine_NameOf(Arg_GetRef(args, 0, REFTYPE_TIMELINE, false));
    RValue_SetString(result, name != nullptr ? name : "<undefined>");
}

BUILTIN(F_TimeLineAdd) { RValue_SetRefValue(result, REFTYPE_TIMELINE, TimeLine_AddNew()); }

BUILTIN(F_TimeLineDelete)
{
    const int32_t index = TimeLineIndex(args, 0);
    if (!TimeLine_Exists(index)) {
        Error_Raise("Trying to delete non-existing timeline.");
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

BUILTIN(F_TimeLineMomentClear)
{
    if (CTimeLine* timeline = TimeLineOf(args, 0)) timeline->ClearMoment(KVGI32(args, 1));
}

BUILTIN(F_TimeLineClear)
{
    if (CTimeLine* timeline = TimeLineOf(args, 0)) timeline->ClearMoments();
}

// A method runs its function; any other value is read as a script number.
BUILTIN(F_TimeLineMomentAddScript)
{
    CTimeLine* timeline = TimeLineOf(args, 0);
    const int32_t step = KVGI32(args, 1);
    const RValue* script = &args[2];
    int32_t index;
    if (RValue_Kind(script) == VALUE_OBJECT && script->obj != nullptr && script->obj->Kind() == OBJECT_KIND_METHOD)
        index = Method_GetFunctionIndex(script->obj);
    else
        index = KVGI32(args, 2);
    if (timeline == nullptr) return;
    if (timeline->FindMoment(step) < 0)
        timeline->AddMomentScript(step, index);
    else
        timeline->SetMomentScript(step, index);
}

BUILTIN(F_TimeLineSize)
{
    const CTimeLine* timeline = TimeLineOf(args, 0);
    RValue_SetReal(result, timeline != nullptr ? timeline->GetMomentCount() : -1);
}

BUILTIN(F_TimeLineMaxMoment)
{
    const CTimeLine* timeline = TimeLineOf(args, 0);
    if (timeline == nullptr) {
        RValue_SetReal(result, -1);
        return;
    }
    const int32_t count = timeline->GetMomentCount();
    RValue_SetReal(result, count > 0 ? timeline->GetMomentTime(count - 1) : 0);
}

}  // namespace

void TimeLine_RegisterResourceBuiltins()
{
    Function_Add("timeline_exists", F_TimeLineExists, 1, true);
    Function_Add("timeline_get_name", F_TimeLineGetName, 1, true);
    Function_Add("timeline_add", F_TimeLineAdd, 0, true);
    Function_Add("timeline_delete", F_TimeLineDelete, 1, true);
    Function_Add("timeline_moment_clear", F_TimeLineMomentClear, 2, true);
    Function_Add("timeline_clear", F_TimeLineClear, 1, true);
    Function_Add("timeline_moment_add_script", F_TimeLineMomentAddScript, 3, true);
    Function_Add("timeline_size", F_TimeLineSize, 1, true);
    Function_Add("timeline_max_moment", F_TimeLineMaxMoment, 1, true);
}
