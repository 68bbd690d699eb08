#include "world/layers/layer_builtins.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <vector>

#include "data/arrays/array_functions.h"
#include "graphics/draw_state.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "world/cameras.h"
#include "world/draw/tile_builtins.h"
#include "world/instance_lists.h"
#include "world/layers/layer_builtin_common.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace {

using namespace LayerBuiltin;

int32_t s_targetRoom = -1;
bool s_forceDepth = false;
float s_forcedDepth = 0.0f;
KeptRoomLookup s_keptRoom = nullptr;

void LayerRef(RValue* result, int32_t id) { RValue_SetRefValue(result, REFTYPE_LAYER, id); }

void FillLayerRefs(RValue* result, const std::vector<int32_t>& ids)
{
    RValueArray* array = Array_NewValue(result, static_cast<int32_t>(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k) RValue_SetRefValue(Array_ElementAt(array, static_cast<int32_t>(k)), REFTYPE_LAYER, ids[k]);
}

CInstance* ElementInstance(CLayerElement* e)
{
    if (e->kind != LAYER_ELEMENT_INSTANCE) return nullptr;
    auto* ie = static_cast<CLayerInstanceElement*>(e);
    return ie->instance != nullptr && InstanceIdMap_Find(ie->instanceId) == ie->instance ? ie->instance : nullptr;
}

// --- Target room and forced depth ---

BUILTIN(F_LayerSetTargetRoom) { s_targetRoom = KVGI32(args, 0); }
BUILTIN(F_LayerGetTargetRoom) { RValue_SetReal(result, s_targetRoom); }
BUILTIN(F_LayerResetTargetRoom) { s_targetRoom = -1; }

BUILTIN(F_LayerForceDrawDepth)
{
    if (!Count(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    s_forceDepth = KVGB(args, 0);
    s_forcedDepth = Depth_Clamp(static_cast<float>(KVGI32(args, 1)));
}
BUILTIN(F_LayerIsDrawDepthForced) { RValue_SetReal(result, s_forceDepth ? 1 : 0); }
BUILTIN(F_LayerGetForcedDepth) { RValue_SetReal(result, s_forcedDepth); }

// --- Queries ---

BUILTIN(F_LayerExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "layer_exists")) return;
    if (LayerArg(TargetRoom(), args, 0) != nullptr) RValue_SetReal(result, 1);
}

BUILTIN(F_LayerGetId)
{
    LayerRef(result, -1);
    if (!Count(argc, 1, "layer_get_id() - takes a single argument")) return;
    if (CLayer* layer = Layer_FindByName(TargetRoom(), KVGS(args, 0))) LayerRef(result, layer->id);
}

BUILTIN(F_LayerGetIdAtDepth)
{
    if (!Count(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    std::vector<int32_t> ids;
    if (CRoom* room = TargetRoom()) {
        const int32_t depth = KVGI32(args, 0);
        for (CLayer* l = room->Layers().first; l != nullptr; l = l->next)
            if (l->depth == depth && !l->dynamic) ids.push_back(l->id);
    }
    if (ids.empty()) ids.push_back(-1);
    FillLayerRefs(result, ids);
}

BUILTIN(F_LayerGetAll)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = TargetRoom();
    if (room == nullptr) return;
    std::vector<int32_t> ids;
    for (CLayer* l = room->Layers().first; l != nullptr; l = l->next)
        if (!l->dynamic) ids.push_back(l->id);
    FillLayerRefs(result, ids);
}

BUILTIN(F_LayerGetAllElements)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->first; e != nullptr && static_cast<int32_t>(ids.size()) < layer->elementCount; e = e->next) {
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            const CInstance* instance = ElementInstance(e);
            if (instance != nullptr && (instance->m_instFlags & INSTANCE_FLAGS_EXCLUDED)) continue;
            (void)ie;
        }
        ids.push_back(e->id);
    }
    RValueArray* array = Array_NewValue(result, static_cast<int32_t>(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k) RValue_SetReal(Array_ElementAt(array, static_cast<int32_t>(k)), ids[k]);
}

// Getters of one layer field: preset, then the value of a found layer; a
// missing layer warns when `missing` is given.
template <typename Get>
void LayerGetter(RValue* result, int argc, RValue* args, const char* name, double preset, const char* missing, Get get)
{
    RValue_SetReal(result, preset);
    if (!CountNamed(argc, 1, name)) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        if (missing != nullptr) Error_Warn("%s", missing);
        return;
    }
    get(layer);
}

BUILTIN(F_LayerGetDepth)
{
    LayerGetter(result, argc, args, "layer_get_depth", -1, "layer_get_depth() - layer not found in current room\n",
                [&](CLayer* l) { RValue_SetReal(result, l->depth); });
}
BUILTIN(F_LayerGetVisible)
{
    LayerGetter(result, argc, args, "layer_get_visible", 0,
                "layer_get_visible() - could not find specified layer in current room\n",
                [&](CLayer* l) { RValue_SetReal(result, l->visible ? 1 : 0); });
}
BUILTIN(F_LayerGetHSpeed)
{
    LayerGetter(result, argc, args, "layer_get_hspeed", 0, nullptr, [&](CLayer* l) { RValue_SetReal(result, l->hspeed); });
}
BUILTIN(F_LayerGetVSpeed)
{
    LayerGetter(result, argc, args, "layer_get_vspeed", 0, nullptr, [&](CLayer* l) { RValue_SetReal(result, l->vspeed); });
}
// A layer of another kind reads the offsets of its UI layer; there are no
// UI layers yet, so it reads 0.
BUILTIN(F_LayerGetX)
{
    LayerGetter(result, argc, args, "layer_get_x", 0, nullptr,
                [&](CLayer* l) { RValue_SetReal(result, l->kind == LAYER_KIND_WORLD ? l->x : 0.0f); });
}
BUILTIN(F_LayerGetY)
{
    LayerGetter(result, argc, args, "layer_get_y", 0, nullptr,
                [&](CLayer* l) { RValue_SetReal(result, l->kind == LAYER_KIND_WORLD ? l->y : 0.0f); });
}
BUILTIN(F_LayerGetType)
{
    RValue_SetReal(result, -1);
    if (argc < 1) return;
    if (CLayer* l = LayerArg(TargetRoom(), args, 0)) RValue_SetReal(result, l->kind);
}
BUILTIN(F_LayerGetName)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_get_name() - can't find specified layer\n");
        return;
    }
    RValue_SetString(result, layer->name.c_str());
}
BUILTIN(F_LayerGetShader)
{
    RValue_SetRefValue(result, REFTYPE_SHADER, -1);
    if (!CountNamed(argc, 1, "layer_get_shader")) return;
    if (CLayer* l = LayerArg(TargetRoom(), args, 0)) RValue_SetRefValue(result, REFTYPE_SHADER, l->shader);
}
BUILTIN(F_LayerGetScriptBegin)
{
    RValue_SetRefValue(result, REFTYPE_SCRIPT, -1);
    if (!CountNamed(argc, 1, "layer_get_script_begin")) return;
    if (CLayer* l = LayerArg(TargetRoom(), args, 0)) RValue_Assign(result, &l->beginScript);
}
BUILTIN(F_LayerGetScriptEnd)
{
    RValue_SetRefValue(result, REFTYPE_SCRIPT, -1);
    if (!CountNamed(argc, 1, "layer_get_script_end")) return;
    if (CLayer* l = LayerArg(TargetRoom(), args, 0)) RValue_Assign(result, &l->endScript);
}

// Setters of one layer field (preset -1, nothing reported for a missing layer).
template <typename Set>
void LayerSetter(RValue* result, int argc, RValue* args, const char* name, Set set)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, name)) return;
    if (CLayer* layer = LayerArg(TargetRoom(), args, 0)) set(layer);
}

// A layer of another kind gives its offsets to the UI layer that presents
// it; there are none yet, so such a layer keeps its own.
BUILTIN(F_LayerX)
{
    LayerSetter(result, argc, args, "layer_x", [&](CLayer* l) {
        if (l->kind == LAYER_KIND_WORLD) l->x = KVGF(args, 1);
    });
}
BUILTIN(F_LayerY)
{
    LayerSetter(result, argc, args, "layer_y", [&](CLayer* l) {
        if (l->kind == LAYER_KIND_WORLD) l->y = KVGF(args, 1);
    });
}
BUILTIN(F_LayerHSpeed) { LayerSetter(result, argc, args, "layer_hspeed", [&](CLayer* l) { l->hspeed = KVGF(args, 1); }); }
BUILTIN(F_LayerVSpeed) { LayerSetter(result, argc, args, "layer_vspeed", [&](CLayer* l) { l->vspeed = KVGF(args, 1); }); }
BUILTIN(F_LayerShader) { LayerSetter(result, argc, args, "layer_shader", [&](CLayer* l) { l->shader = KVGI32(args, 1); }); }

// A UI layer of that name presents a flex panel; there are no UI layers yet,
// so no name has one and the result stays undefined.
BUILTIN(F_LayerGetFlexpanelNode)
{
    if (argc >= 1) (void)KVGS(args, 0);
}

// --- Elements ---

BUILTIN(F_LayerGetElementType)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = TargetRoom();
    if (room == nullptr) {
        Error_Warn("layer_get_element_type() - room is invalid\n");
        return;
    }
    CLayerElement* e = Layer_FindElement(room, KVGI32(args, 0));
    if (e == nullptr) {
        Error_Warn("layer_get_element_type() - can't find specified element\n");
        return;
    }
    RValue_SetReal(result, e->kind);
}

BUILTIN(F_LayerGetElementLayer)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = TargetRoom();
    if (room == nullptr) {
        Error_Warn("layer_get_element_layer() - room is invalid\n");
        return;
    }
    CLayerElement* e = Layer_FindElement(room, KVGI32(args, 0));
    if (e == nullptr) {
        Error_Warn("layer_get_element_layer() - can't find specified element\n");
        return;
    }
    if (e->layer == nullptr) {
        Error_Warn("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    RValue_SetReal(result, e->layer->id);
}

BUILTIN(F_LayerInstanceGetInstance)
{
    RValue_SetRefValue(result, REFTYPE_INSTANCE, INSTANCE_ID_NOONE);
    if (!CountNamed(argc, 1, "layer_instance_get_instance")) return;
    CLayerElement* e = Layer_FindElement(TargetRoom(), KVGI32(args, 0));
    if (e != nullptr && e->kind == LAYER_ELEMENT_INSTANCE)
        RValue_SetRefValue(result, REFTYPE_INSTANCE, static_cast<CLayerInstanceElement*>(e)->instanceId);
}

BUILTIN(F_LayerHasInstance)
{
    RValue_SetBool(result, 0);
    if (!CountNamed(argc, 2, "layer_has_instance")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t id = KVGI32(args, 1);
    if (id >= INSTANCE_ID_FIRST) {
        CInstance* instance = InstanceIdMap_Find(id);
        if (instance == nullptr) {
            Error_Warn("layer_has_instance() - could not find specified instance\n");
            return;
        }
        RValue_SetBool(result, (instance->m_instFlags & INSTANCE_FLAG_ON_LAYER) && instance->m_layer == layer->id);
        return;
    }
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next) {
        const CInstance* instance = ElementInstance(e);
        if (instance == nullptr) continue;
        const CObjectDef* object = instance->m_pObject;
        if (instance->m_objectIndex == id || (object != nullptr && object->HasAncestor(id))) {
            RValue_SetBool(result, 1);
            return;
        }
    }
}

BUILTIN(F_LayerElementMove)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = TargetRoom();
    if (room == nullptr) {
        Error_Warn("layer_element_move() - room is invalid\n");
        return;
    }
    CLayerElement* e = Layer_FindElement(room, KVGI32(args, 0));
    if (e == nullptr) {
        Error_Warn("layer_element_move() - can't find specified element\n");
        return;
    }
    CLayer* target = LayerArg(room, args, 1);
    if (target == nullptr) {
        Error_Warn("layer_element_move() - can't find target layer\n");
        return;
    }
    if (e->layer == target) return;
    if (e->layer != nullptr) Layer_UnlinkElement(e->layer, e);
    CInstance* instance = ElementInstance(e);
    if (instance != nullptr) {
        instance->m_layer = target->id;
        instance->m_instFlags |= INSTANCE_FLAG_ON_LAYER;
        if (target->kind == LAYER_KIND_WORLD) instance->m_instFlags &= ~INSTANCE_FLAG_UI_SPACE;
        else instance->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
        if (target->kind == LAYER_KIND_GUI_DISPLAY) instance->m_instFlags |= INSTANCE_FLAG_UI_DISPLAY_SPACE;
        else instance->m_instFlags &= ~INSTANCE_FLAG_UI_DISPLAY_SPACE;
    }
    Layer_InsertElement(room, target, e, false);
    if (instance != nullptr) Layer_RepositionInstanceElement(room, instance);
}

// --- Changing layers ---

BUILTIN(F_LayerCreate)
{
    LayerRef(result, -1);
    if (argc < 1) {
        Error_Raise("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = KVGI32(args, 0);
    const char* name = argc >= 2 ? KVGS(args, 1) : nullptr;
    CRoom* room = TargetRoom();
    CLayer* layer = Layer_Create(room, depth, name, LAYER_KIND_WORLD);
    if (name != nullptr) {
        if (layer->name.find("gui_gui_layer") != std::string::npos) layer->kind = LAYER_KIND_GUI_DISPLAY;
        else if (layer->name.find("gui_layer") != std::string::npos) layer->kind = LAYER_KIND_GUI;
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        layer->name = text;
    }
    const int32_t id = layer->id;
    // Without a room the layer is numbered but filed nowhere.
    if (room == nullptr) Layer_Free(layer);
    LayerRef(result, id);
}

BUILTIN(F_LayerDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_destroy")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_destroy() - layer not found in current room\n");
        return;
    }
    Layer_Destroy(room, layer->id);
}

BUILTIN(F_LayerDestroyInstances)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    for (CLayerElement* e = layer->first; e != nullptr;) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) {
            e = e->next;
            continue;
        }
        CLayerElement* before = e->previous;
        Layer_RemoveElementById(room, e->id, false, true, true);
        e = before != nullptr ? before->next : layer->first;
    }
}

BUILTIN(F_LayerDepth)
{
    RValue_SetReal(result, -1);
    if (!Count(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = KVGI32(args, 1);
    if (layer->kind != LAYER_KIND_WORLD) {
        Error_Raise("Can't set depth on a UI layer");
        return;
    }
    if (depth == layer->depth) return;
    Layer_SetDepth(room, layer, depth, false);
    std::vector<CInstance*>& queue = PendingChanges_Get().depthChanged;
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next)
        if (CInstance* instance = ElementInstance(e)) {
            instance->m_depth = static_cast<float>(depth);
            if (std::find(queue.begin(), queue.end(), instance) == queue.end()) queue.push_back(instance);
        }
}

BUILTIN(F_LayerSetVisible)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_set_visible")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_set_visible() - could not find specified layer in current room\n");
        return;
    }
    const bool visible = KVGB(args, 1);
    if (visible == layer->visible) return;
    layer->visible = visible;
    if (layer->kind == LAYER_KIND_WORLD) return;
    // UI layers lay themselves out here once they exist.
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next)
        if (CInstance* instance = ElementInstance(e)) {
            if (visible) instance->Activate();
            else instance->Deactivate();
        }
}

BUILTIN(F_LayerAddInstance)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_add_instance")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Error_Raise("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = KVGI32(args, 1);
    if (IsCurrent(room)) {
        CInstance* instance = InstanceIdMap_Find(id);
        if (instance == nullptr) {
            Error_Raise("layer_add_instance() - could not find specified instance");
            return;
        }
        room->RemoveInstanceFromLayer(instance);
        Layer_AddInstance(room, layer, instance, 0);
        return;
    }
    // Another room: the element waits there for the instance.
    if (id != -1) {
        CLayerInstanceElement* old = LayerInstanceMap_Find(room, id);
        if (old != nullptr && old->layer != nullptr) {
            CLayer* found = Layer_FindById(room, old->layer->id);
            if (found != nullptr && found != old->layer) {
                Error_Warn("Layer system integrity compromised, instance %d not on layer %d\n", id, found->id);
            } else if (found != nullptr) {
                CLayer* from = old->layer;
                Layer_RemoveElement(room, from, old, false, true);
                if (from->dynamic && from->elementCount == 0) Layer_Destroy(room, from->id);
            }
        }
    }
    auto* e = static_cast<CLayerInstanceElement*>(Layer_AllocElement(LAYER_ELEMENT_INSTANCE));
    e->instanceId = id;
    e->id = Layer_TakeElementId();
    Layer_InsertElement(room, layer, e, false);
}

BUILTIN(F_InstanceDeactivateLayer)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "instance_deactivate_layer")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->first; e != nullptr; e = e->next) {
        CInstance* instance = ElementInstance(e);
        if (instance == nullptr) continue;
        if (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED) break;
        instance->Deactivate();
    }
}

BUILTIN(F_InstanceActivateLayer)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 1, "instance_activate_layer")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->last; e != nullptr; e = e->previous) {
        CInstance* instance = ElementInstance(e);
        if (instance == nullptr) continue;
        if (!(instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED)) break;
        instance->Activate();
    }
}

void SetScript(RValue* result, int argc, RValue* args, const char* name, bool begin)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, name)) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) return;
    if (!Script_CheckReference(&args[1], name)) return;
    if (begin) layer->SetBeginScript(&args[1]);
    else layer->SetEndScript(&args[1]);
    if (begin ? layer->HasBeginScript() : layer->HasEndScript()) Layer_EnsureScriptInstance();
}

BUILTIN(F_LayerScriptBegin) { SetScript(result, argc, args, "layer_script_begin", true); }
BUILTIN(F_LayerScriptEnd) { SetScript(result, argc, args, "layer_script_end", false); }

}  // namespace

namespace LayerBuiltin {

CRoom* TargetRoom()
{
    if (s_targetRoom < 0) return Room_Current();
    if (s_keptRoom != nullptr)
        if (CRoom* kept = s_keptRoom(s_targetRoom); kept != nullptr && kept->m_persistent) return kept;
    if (CRoom* stored = Room_Get(s_targetRoom)) return stored;
    return Room_Current();
}

bool IsCurrent(const CRoom* room) { return room != nullptr && room == Room_Current(); }

CLayer* LayerArg(CRoom* room, RValue* args, int n)
{
    if (RValue_Kind(&args[n]) == VALUE_STRING) return Layer_FindByName(room, KVGS(args, n));
    const int32_t id = Arg_GetRefIndex(args, n, REFTYPE_LAYER, 0, nullptr, true, false);
    return Layer_FindById(room, id);
}

bool Count(int argc, int count, const char* text)
{
    if (argc == count) return true;
    Error_Raise("%s", text);
    return false;
}

bool CountNamed(int argc, int count, const char* name)
{
    if (argc == count) return true;
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

int32_t AddElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    element->id = Layer_TakeElementId();
    Layer_InsertElement(room, layer, element, false);
    if (IsCurrent(room)) Layer_CreateSequenceInstance(room, layer, element);
    return element->id;
}

void DestroyElement(CRoom* room, int32_t id)
{
    if (room == nullptr) return;
    if (!IsCurrent(room)) {
        Layer_RemoveElementById(room, id, true, false, true);
        return;
    }
    Layer_MarkForRemoval(Layer_FindElement(room, id));
}

bool LayerHoldsKind(const CLayer* layer, int32_t id, uint32_t kind)
{
    for (const CLayerElement* e = layer->first; e != nullptr; e = e->next)
        if (e->id == id) return e->kind == kind;
    return false;
}

bool SameNameAnyCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return true;
}

int32_t FindNamedOfKind(const CLayer* layer, const char* name, uint32_t kind)
{
    for (const CLayerElement* e = layer->first; e != nullptr; e = e->next) {
        if (e->name.empty() || !SameNameAnyCase(e->name, name)) continue;
        return e->kind == kind ? e->id : -1;
    }
    return -1;
}

}  // namespace LayerBuiltin

void Layer_SetKeptRoomLookup(KeptRoomLookup lookup) { s_keptRoom = lookup; }
CRoom* Layer_GetTargetRoom() { return TargetRoom(); }
int32_t Layer_TargetRoomIndex() { return s_targetRoom; }
bool Layer_DrawDepthForced() { return s_forceDepth; }
float Layer_ForcedDepth() { return s_forcedDepth; }

void Layer_ResetBuiltinState()
{
    s_targetRoom = -1;
    s_forceDepth = false;
    s_forcedDepth = 0.0f;
}

void Function_Layer_Init()
{
    Function_Add("layer_get_id", F_LayerGetId, 1, true);
    Function_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, true);
    Function_Add("layer_get_depth", F_LayerGetDepth, 1, true);
    Function_Add("layer_create", F_LayerCreate, 2, true);
    Function_Add("layer_destroy", F_LayerDestroy, 1, true);
    Function_Add("layer_destroy_instances", F_LayerDestroyInstances, 1, true);
    Function_Add("layer_add_instance", F_LayerAddInstance, 2, true);
    Function_Add("layer_has_instance", F_LayerHasInstance, 2, true);
    Function_Add("layer_set_visible", F_LayerSetVisible, 2, true);
    Function_Add("layer_get_visible", F_LayerGetVisible, 1, true);
    Function_Add("layer_exists", F_LayerExists, 1, true);
    Function_Add("layer_x", F_LayerX, 2, true);
    Function_Add("layer_y", F_LayerY, 2, true);
    Function_Add("layer_get_x", F_LayerGetX, 1, true);
    Function_Add("layer_get_y", F_LayerGetY, 1, true);
    Function_Add("layer_hspeed", F_LayerHSpeed, 2, true);
    Function_Add("layer_vspeed", F_LayerVSpeed, 2, true);
    Function_Add("layer_get_hspeed", F_LayerGetHSpeed, 1, true);
    Function_Add("layer_get_vspeed", F_LayerGetVSpeed, 1, true);
    Function_Add("layer_get_flexpanel_node", F_LayerGetFlexpanelNode, 1, true);
    Function_Add("layer_script_begin", F_LayerScriptBegin, 2, true);
    Function_Add("layer_script_end", F_LayerScriptEnd, 2, true);
    Function_Add("layer_shader", F_LayerShader, 2, true);
    Function_Add("layer_get_script_begin", F_LayerGetScriptBegin, 1, true);
    Function_Add("layer_get_script_end", F_LayerGetScriptEnd, 1, true);
    Function_Add("layer_get_shader", F_LayerGetShader, 1, true);
    Function_Add("layer_set_target_room", F_LayerSetTargetRoom, 1, true);
    Function_Add("layer_get_target_room", F_LayerGetTargetRoom, 0, true);
    Function_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0, true);
    Function_Add("layer_get_all", F_LayerGetAll, 0, true);
    Function_Add("layer_get_all_elements", F_LayerGetAllElements, 1, true);
    Function_Add("layer_get_name", F_LayerGetName, 1, true);
    Function_Add("layer_depth", F_LayerDepth, 2, true);
    Function_Add("layer_get_element_layer", F_LayerGetElementLayer, 1, true);
    Function_Add("layer_get_element_type", F_LayerGetElementType, 1, true);
    Function_Add("layer_element_move", F_LayerElementMove, 2, true);
    Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2, true);
    Function_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, true);
    Function_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0, true);
    Function_Add("layer_get_type", F_LayerGetType, 1, true);
    LayerBackground_Register();
    LayerSprite_Register();
    Function_Add("instance_activate_layer", F_InstanceActivateLayer, 1, true);
    Function_Add("instance_deactivate_layer", F_InstanceDeactivateLayer, 1, true);
    LayerTilemap_RegisterCreateAndWrite();
    Tileset_RegisterBuiltins();
    LayerTilemap_RegisterReaders();
    Function_Add("draw_tilemap", F_DrawTilemap, 3, true);
    Function_Add("draw_tile", F_DrawTile, 5, true);
    LayerTilemap_RegisterMasksAndWords();
    LayerTile_Register();
    Function_Add("layer_instance_get_instance", F_LayerInstanceGetInstance, 1, true);
    LayerSequence_Register();
    LayerParticle_Register();
    LayerText_Register();
}
