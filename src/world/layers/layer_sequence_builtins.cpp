// The layer_sequence_ built-ins and sequence_instance_exists: sequence
// elements made, placed and removed by scripts, and their running instance
// driven (play, pause, head position and direction, speed).
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"
#include "world/instance_lists.h"
#include "world/layers/layer_sequences.h"

namespace {

using namespace LayerBuiltin;
using Sequence = CLayerSequenceElement;

Sequence* Find(RValue* args) { return FindKind<Sequence>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_SEQUENCE); }

CSequenceInstance* RunningOf(const Sequence* e) { return e != nullptr ? SequenceInstance_Get(e->instanceId) : nullptr; }

// A sequence by name, or by reference or number checked against the assets;
// -1 when none.
int32_t SequenceArg(RValue* args, int n)
{
    if (RValue_Kind(&args[n]) == VALUE_STRING) return SequenceAsset_Find(KVGS(args, n));
    const int32_t index = Arg_GetRefIndex(args, n, REFTYPE_SEQUENCE, SequenceAsset_Count(), nullptr, false, false);
    return SequenceAsset_Get(index) != nullptr ? index : -1;
}

BUILTIN(F_LayerSequenceCreate)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 4, "layer_sequence_create")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Raise("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    const int32_t sequence = SequenceArg(args, 3);
    if (sequence < 0) {
        Error_Raise("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    auto* e = static_cast<Sequence*>(Layer_AllocElement(LAYER_ELEMENT_SEQUENCE));
    e->x = static_cast<float>(KVGR(args, 1));
    e->y = static_cast<float>(KVGR(args, 2));
    e->sequence = sequence;
    RValue_SetReal(result, AddElement(room, layer, e));
}

BUILTIN(F_LayerSequenceDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_sequence_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    CRoom* room = TargetRoom();
    if (room == nullptr) return;
    Sequence* e = FindKind<Sequence>(room, id, LAYER_ELEMENT_SEQUENCE);
    if (e == nullptr && IsCurrent(room)) return;
    DestroyElement(room, id);
}

BUILTIN(F_LayerSequenceExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr || RValue_Kind(&args[1]) == VALUE_UNDEFINED) return;
    if (LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_SEQUENCE)) RValue_SetReal(result, 1);
}

// The placement setters warn about anything but a sequence element and leave
// it alone; a found one records that a script placed it.
template <class F>
void Place(RValue* result, int argc, RValue* args, const char* name, uint64_t flag, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, name)) return;
    Sequence* e = Find(args);
    if (e == nullptr) {
        Error_Warn("%s() - invalid sequence element specified", name);
        return;
    }
    e->changedFlags |= flag;
    f(e, KVGF(args, 1));
}

constexpr uint64_t kAngleSet = 0x100;
constexpr uint64_t kPositionSet = 0x4000;
constexpr uint64_t kScaleSet = 0x8000;
constexpr uint64_t kHeadSet = uint64_t{1} << 48;

BUILTIN(F_LayerSequenceX) { Place(result, argc, args, "layer_sequence_x", kPositionSet, [](Sequence* e, float v) { e->x = v; }); }
BUILTIN(F_LayerSequenceY) { Place(result, argc, args, "layer_sequence_y", kPositionSet, [](Sequence* e, float v) { e->y = v; }); }
BUILTIN(F_LayerSequenceXScale) { Place(result, argc, args, "layer_sequence_xscale", kScaleSet, [](Sequence* e, float v) { e->xscale = v; }); }
BUILTIN(F_LayerSequenceYScale) { Place(result, argc, args, "layer_sequence_yscale", kScaleSet, [](Sequence* e, float v) { e->yscale = v; }); }
BUILTIN(F_LayerSequenceAngle) { Place(result, argc, args, "layer_sequence_angle", kAngleSet, [](Sequence* e, float v) { e->angle = v; }); }

// Members that act on the running instance: silent without it.
template <class F>
void Running(RValue* result, int argc, RValue* args, int count, const char* name, double preset, F f)
{
    RValue_SetReal(result, preset);
    if (!CountNamed(argc, count, name)) return;
    Sequence* e = Find(args);
    if (CSequenceInstance* running = RunningOf(e)) f(e, running);
}

BUILTIN(F_LayerSequenceHeadPos)
{
    Running(result, argc, args, 2, "layer_sequence_headpos", -1, [&](Sequence* e, CSequenceInstance* s) {
        float p = KVGF(args, 1);
        if (!(p > 0.0f)) p = 0.0f;
        if (const CSequenceAsset* asset = SequenceAsset_Get(s->sequence); asset != nullptr && p >= asset->length)
            p = asset->length;
        if (s->headPosition == p && s->lastHeadPosition == p) return;
        s->headPosition = p;
        s->lastHeadPosition = p;
        e->changedFlags |= kHeadSet;
    });
}
BUILTIN(F_LayerSequenceHeadDir)
{
    Running(result, argc, args, 2, "layer_sequence_headdir", -1, [&](Sequence*, CSequenceInstance* s) {
        const float d = KVGF(args, 1);
        if (d > 0.0f) s->headDirection = 1.0f;
        else if (d < 0.0f) s->headDirection = -1.0f;
    });
}
BUILTIN(F_LayerSequenceSpeedScale)
{
    Running(result, argc, args, 2, "layer_sequence_speedscale", -1, [&](Sequence*, CSequenceInstance* s) { s->speedScale = KVGF(args, 1); });
}
BUILTIN(F_LayerSequencePause)
{
    Running(result, argc, args, 1, "layer_sequence_pause", -1, [](Sequence*, CSequenceInstance* s) { s->Pause(); });
}
// A finished sequence starts over from the end it runs away from.
BUILTIN(F_LayerSequencePlay)
{
    Running(result, argc, args, 1, "layer_sequence_play", -1, [](Sequence*, CSequenceInstance* s) {
        s->Resume();
        if (!s->finished) return;
        const CSequenceAsset* asset = SequenceAsset_Get(s->sequence);
        if (s->headDirection < 0.0f) {
            if (asset != nullptr) s->headPosition = s->lastHeadPosition = asset->length - 1.0f;
        } else {
            s->headPosition = s->lastHeadPosition = 0.0f;
        }
        s->finished = false;
    });
}

template <class F>
void GetField(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, name)) return;
    if (Sequence* e = Find(args)) RValue_SetReal(result, f(e));
}
BUILTIN(F_LayerSequenceGetX) { GetField(result, argc, args, "layer_sequence_get_x", [](Sequence* e) { return double(e->x); }); }
BUILTIN(F_LayerSequenceGetY) { GetField(result, argc, args, "layer_sequence_get_y", [](Sequence* e) { return double(e->y); }); }
BUILTIN(F_LayerSequenceGetAngle) { GetField(result, argc, args, "layer_sequence_get_angle", [](Sequence* e) { return double(e->angle); }); }
BUILTIN(F_LayerSequenceGetXScale) { GetField(result, argc, args, "layer_sequence_get_xscale", [](Sequence* e) { return double(e->xscale); }); }
BUILTIN(F_LayerSequenceGetYScale) { GetField(result, argc, args, "layer_sequence_get_yscale", [](Sequence* e) { return double(e->yscale); }); }

template <class F>
void GetRunning(RValue* result, int argc, RValue* args, const char* name, double preset, F f)
{
    Running(result, argc, args, 1, name, preset, [&](Sequence*, CSequenceInstance* s) { RValue_SetReal(result, f(s)); });
}
BUILTIN(F_LayerSequenceGetHeadPos)
{
    GetRunning(result, argc, args, "layer_sequence_get_headpos", -1, [](CSequenceInstance* s) { return double(s->headPosition); });
}
BUILTIN(F_LayerSequenceGetHeadDir)
{
    GetRunning(result, argc, args, "layer_sequence_get_headdir", 1, [](CSequenceInstance* s) { return double(s->headDirection); });
}
BUILTIN(F_LayerSequenceGetSpeedScale)
{
    GetRunning(result, argc, args, "layer_sequence_get_speedscale", -1, [](CSequenceInstance* s) { return double(s->speedScale); });
}
BUILTIN(F_LayerSequenceIsPaused)
{
    GetRunning(result, argc, args, "layer_sequence_is_paused", -1, [](CSequenceInstance* s) { return s->paused ? 1.0 : 0.0; });
}
BUILTIN(F_LayerSequenceIsFinished)
{
    GetRunning(result, argc, args, "layer_sequence_is_finished", -1, [](CSequenceInstance* s) { return s->finished ? 1.0 : 0.0; });
}
BUILTIN(F_LayerSequenceGetLength)
{
    Running(result, argc, args, 1, "layer_sequence_get_length", -1, [&](Sequence*, CSequenceInstance* s) {
        if (const CSequenceAsset* asset = SequenceAsset_Get(s->sequence)) RValue_SetReal(result, asset->length);
    });
}

// The running instance and the asset as script structs come with the
// sequence objects; until then both keep the preset.
BUILTIN(F_LayerSequenceGetInstance)
{
    RValue_SetReal(result, -1);
    (void)CountNamed(argc, 1, "layer_sequence_get_instance");
}
BUILTIN(F_LayerSequenceGetSequence)
{
    RValue_SetReal(result, -1);
    (void)CountNamed(argc, 1, "layer_sequence_get_sequence");
}

BUILTIN(F_SequenceInstanceExists)
{
    RValue_SetBool(result, 0);
    if (!CountNamed(argc, 1, "sequence_instance_exists")) return;
    const int32_t sequence = KVGI32(args, 0);
    CRoom* room = TargetRoom();
    if (room == nullptr) return;
    const std::vector<int32_t> ids = room->Layers().sequenceElementIds;
    for (int32_t id : ids) {
        CLayerElement* e = Layer_FindElement(room, id);
        if (e != nullptr && (e->kind & ~LAYER_ELEMENT_PENDING_REMOVAL) == LAYER_ELEMENT_SEQUENCE &&
            static_cast<Sequence*>(e)->sequence == sequence) {
            RValue_SetBool(result, 1);
            return;
        }
    }
}

}  // namespace

void LayerSequence_Register()
{
    Function_Add("layer_sequence_create", F_LayerSequenceCreate, 4, true);
    Function_Add("layer_sequence_destroy", F_LayerSequenceDestroy, 1, true);
    Function_Add("layer_sequence_exists", F_LayerSequenceExists, 2, true);
    Function_Add("layer_sequence_x", F_LayerSequenceX, 2, true);
    Function_Add("layer_sequence_y", F_LayerSequenceY, 2, true);
    Function_Add("layer_sequence_angle", F_LayerSequenceAngle, 2, true);
    Function_Add("layer_sequence_xscale", F_LayerSequenceXScale, 2, true);
    Function_Add("layer_sequence_yscale", F_LayerSequenceYScale, 2, true);
    Function_Add("layer_sequence_headpos", F_LayerSequenceHeadPos, 2, true);
    Function_Add("layer_sequence_headdir", F_LayerSequenceHeadDir, 2, true);
    Function_Add("layer_sequence_pause", F_LayerSequencePause, 1, true);
    Function_Add("layer_sequence_play", F_LayerSequencePlay, 1, true);
    Function_Add("layer_sequence_speedscale", F_LayerSequenceSpeedScale, 2, true);
    Function_Add("layer_sequence_get_x", F_LayerSequenceGetX, 1, true);
    Function_Add("layer_sequence_get_y", F_LayerSequenceGetY, 1, true);
    Function_Add("layer_sequence_get_angle", F_LayerSequenceGetAngle, 1, true);
    Function_Add("layer_sequence_get_xscale", F_LayerSequenceGetXScale, 1, true);
    Function_Add("layer_sequence_get_yscale", F_LayerSequenceGetYScale, 1, true);
    Function_Add("layer_sequence_get_headpos", F_LayerSequenceGetHeadPos, 1, true);
    Function_Add("layer_sequence_get_headdir", F_LayerSequenceGetHeadDir, 1, true);
    Function_Add("layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1, true);
    Function_Add("layer_sequence_get_instance", F_LayerSequenceGetInstance, 1, true);
    Function_Add("layer_sequence_is_paused", F_LayerSequenceIsPaused, 1, true);
    Function_Add("layer_sequence_is_finished", F_LayerSequenceIsFinished, 1, true);
    Function_Add("layer_sequence_get_speedscale", F_LayerSequenceGetSpeedScale, 1, true);
    Function_Add("layer_sequence_get_length", F_LayerSequenceGetLength, 1, true);
    Function_Add("sequence_instance_exists", F_SequenceInstanceExists, 1, true);
}
