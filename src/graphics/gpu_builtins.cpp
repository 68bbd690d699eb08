#include "graphics/gpu_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/arrays/array_functions.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_seams.h"
#include "graphics/render_state_manager.h"
#include "graphics/vertex_builder.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"

namespace {

using RS = RenderStateManager;

// --- Encodings ---

uint32_t BlendOpFromCode(int32_t code)
{
    static constexpr uint32_t kOps[] = {0, 4, 1, 3, 2};
    return code >= 1 && code <= 5 ? kOps[code - 1] : 0;
}
double CodeFromBlendOp(uint32_t op)
{
    static constexpr double kCodes[] = {1, 3, 5, 4, 2};
    return op <= 4 ? kCodes[op] : 1;
}

struct BlendModeRow {
    uint32_t source, destination, operation;
};
BlendModeRow BlendMode(int32_t mode)
{
    switch (mode) {
    case 1: return {5, 2, 0};
    case 2: return {5, 4, 0};
    case 3: return {1, 4, 0};
    case 4: return {2, 2, 3};
    case 5: return {5, 2, 2};
    default: return {5, 6, 0};
    }
}

void SetBlendFactors(uint32_t source, uint32_t destination)
{
    RS::SetRenderState(RS_SRCBLEND, source);
    RS::SetRenderState(RS_SRCBLENDALPHA, source);
    RS::SetRenderState(RS_DESTBLEND, destination);
    RS::SetRenderState(RS_DESTBLENDALPHA, destination);
    RS::SetRenderState(RS_SEPALPHAENABLE, 0);
}

// The state's value as a script number: float states as their float, the
// others as unsigned integers.
double StateNumber(uint32_t bits, bool isFloat)
{
    return isFloat ? static_cast<double>(RenderState_BitsFloat(bits)) : static_cast<double>(bits);
}

void SetArray(RValue* result, std::initializer_list<double> values)
{
    RValueArray* array = Array_NewValue(result, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double v : values) RValue_SetReal(Array_ElementAt(array, i++), v);
}

// The arguments of an "any" setter: `count` values, or one array of them
// (at least `count` elements, or exactly when told). Null after raising.
RValue* SpreadArguments(RValue* args, int argc, int count, bool exact, const char* countError, const char* arrayError)
{
    if (argc == count) return args;
    if (argc != 1) {
        Error_Raise("%s", countError);
        return nullptr;
    }
    RValueArray* array = RValue_Kind(&args[0]) == VALUE_ARRAY ? Arg_GetArray(args, 0, false) : nullptr;
    const int32_t length = array ? Array_Length(array) : 0;
    if (array == nullptr || (exact ? length != count : length < count)) {
        Error_Raise("%s", arrayError);
        return nullptr;
    }
    return Array_ElementAt(array, 0);
}

// --- Render-state getters ---

bool NoArguments(int argc)
{
    if (argc == 0) return true;
    Error_Raise("%s() - shouldn't take any arguments", Builtin_CurrentName());
    return false;
}

template <int32_t Id>
void GetFlag(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (NoArguments(argc)) RValue_SetReal(result, RS::GetRenderState(Id) != 0 ? 1.0 : 0.0);
}
template <int32_t Id>
void GetValue(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (NoArguments(argc)) RValue_SetReal(result, static_cast<double>(RS::GetRenderState(Id)));
}

BUILTIN(F_GpuGetBlendEquation)
{
    if (NoArguments(argc)) RValue_SetReal(result, CodeFromBlendOp(RS::GetRenderState(RS_BLENDOP)));
}
BUILTIN(F_GpuGetBlendEquationSepAlpha)
{
    if (NoArguments(argc))
        SetArray(result, {CodeFromBlendOp(RS::GetRenderState(RS_BLENDOP)),
                          CodeFromBlendOp(RS::GetRenderState(RS_BLENDOPALPHA))});
}
BUILTIN(F_GpuGetBlendMode)
{
    if (!NoArguments(argc)) return;
    const uint32_t source = RS::GetRenderState(RS_SRCBLEND);
    const uint32_t destination = RS::GetRenderState(RS_DESTBLEND);
    double mode = -1;
    if (source == RS::GetRenderState(RS_SRCBLENDALPHA) && destination == RS::GetRenderState(RS_DESTBLENDALPHA)) {
        for (int32_t m = 0; m <= 3; ++m) {
            const BlendModeRow row = BlendMode(m);
            if (row.source == source && row.destination == destination) mode = m;
        }
    }
    RValue_SetReal(result, mode);
}
BUILTIN(F_GpuGetBlendModeExt)
{
    if (NoArguments(argc))
        SetArray(result, {static_cast<double>(RS::GetRenderState(RS_SRCBLEND)),
                          static_cast<double>(RS::GetRenderState(RS_DESTBLEND))});
}
BUILTIN(F_GpuGetBlendModeExtSepAlpha)
{
    if (NoArguments(argc))
        SetArray(result, {static_cast<double>(RS::GetRenderState(RS_SRCBLEND)),
                          static_cast<double>(RS::GetRenderState(RS_DESTBLEND)),
                          static_cast<double>(RS::GetRenderState(RS_SRCBLENDALPHA)),
                          static_cast<double>(RS::GetRenderState(RS_DESTBLENDALPHA))});
}
BUILTIN(F_GpuGetColourWriteEnable)
{
    if (argc != 0) {
        Error_Raise("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
        return;
    }
    const uint32_t mask = RS::GetRenderState(RS_COLORWRITEENABLE);
    SetArray(result, {static_cast<double>(mask & 1), static_cast<double>((mask >> 1) & 1),
                      static_cast<double>((mask >> 2) & 1), static_cast<double>((mask >> 3) & 1)});
}
BUILTIN(F_GpuGetDepth)
{
    if (NoArguments(argc)) RValue_SetReal(result, Draw_GetCurrentDepth());
}
BUILTIN(F_GpuGetSpriteCull)
{
    if (NoArguments(argc)) RValue_SetReal(result, Draw_SpriteCullOff() ? 0.0 : 1.0);
}
BUILTIN(F_GpuGetFog)
{
    SetArray(result, {RS::GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
                      static_cast<double>(RS::GetRenderState(RS_FOGCOLOR)),
                      StateNumber(RS::GetRenderState(RS_FOGSTART), true),
                      StateNumber(RS::GetRenderState(RS_FOGEND), true)});
}
BUILTIN(F_GpuGetScissor)
{
    const ViewportRect& scissor = FrameSetup_State().scissor;
    KVObjectBase* out = Struct_CreatePlain(result);
    Struct_SetReal(out, "x", scissor.x, 0);
    Struct_SetReal(out, "y", scissor.y, 0);
    Struct_SetReal(out, "w", scissor.width, 0);
    Struct_SetReal(out, "h", scissor.height, 0);
}

// --- Render-state setters ---

enum SetterKind { SET_INT, SET_BOOL, SET_STENCIL_FUNC, SET_STENCIL_OP };
struct StateSetter {
    int32_t id;
    SetterKind kind;
    const char* countError;
};

template <const StateSetter& S>
void SetState(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("%s", S.countError);
        return;
    }
    int32_t value = S.kind == SET_BOOL ? (KVGB(args, 0) ? 1 : 0) : KVGI32(args, 0);
    if (S.kind == SET_STENCIL_FUNC && (value < 1 || value > 8)) {
        Error_Raise("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
        return;
    }
    if (S.kind == SET_STENCIL_OP && (value < 1 || value > 8)) {
        Error_Raise("Invalid argument stencil_op - should be one of the stencilop_* constants");
        return;
    }
    RS::SetRenderState(S.id, static_cast<uint32_t>(value));
}

constexpr StateSetter kAlphaTestEnable{
    RS_ALPHATESTENABLE, SET_BOOL,
    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kAlphaTestRef{
    RS_ALPHATESTREF, SET_INT,
    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"};
constexpr StateSetter kBlendEnable{
    RS_BLENDENABLE, SET_INT,
    "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kCullMode{RS_CULLMODE, SET_INT, "gpu_set_cullmode() - should be passed a single parameter"};
constexpr StateSetter kStencilEnable{RS_STENCILENABLE, SET_BOOL,
                                    "gpu_set_stencil_enable() - should be passed a single parameter"};
constexpr StateSetter kStencilFunc{RS_STENCILFUNC, SET_STENCIL_FUNC,
                                  "gpu_set_stencil_func() - should be given a single parameter"};
constexpr StateSetter kStencilFail{RS_STENCILFAIL, SET_STENCIL_OP,
                                  "gpu_set_stencil_fail() - should be passed a single parameter"};
constexpr StateSetter kStencilDepthFail{RS_STENCILZFAIL, SET_STENCIL_OP,
                                       "gpu_set_stencil_depth_fail() - should be passed a single parameter"};
constexpr StateSetter kStencilPass{RS_STENCILPASS, SET_STENCIL_OP,
                                  "gpu_set_stencil_pass() - should be passed a single parameter"};
constexpr StateSetter kStencilRef{RS_STENCILREF, SET_INT, "gpu_set_stencil_ref() - should be given a single parameter"};
constexpr StateSetter kStencilReadMask{RS_STENCILREADMASK, SET_INT,
                                      "gpu_set_stencil_read_mask() - should be given a single parameter"};
constexpr StateSetter kStencilWriteMask{RS_STENCILWRITEMASK, SET_INT,
                                       "gpu_set_stencil_write_mask() - should be given a single parameter"};
constexpr StateSetter kZFunc{RS_ZFUNC, SET_INT, "gpu_set_zfunc() - should be passed a single parameter"};
constexpr StateSetter kZTestEnable{
    RS_ZTESTENABLE, SET_INT, "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kZWriteEnable{
    RS_ZWRITEENABLE, SET_BOOL,
    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"};

BUILTIN(F_GpuSetBlendEquation)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_blendequation() - should be passed a single parameter");
        return;
    }
    const uint32_t op = BlendOpFromCode(KVGI32(args, 0));
    RS::SetRenderState(RS_BLENDOP, op);
    RS::SetRenderState(RS_BLENDOPALPHA, op);
    RS::SetRenderState(RS_SEPALPHAENABLE, 0);
}
BUILTIN(F_GpuSetBlendEquationSepAlpha)
{
    RValue_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Raise("gpu_set_blendequation() - should be passed two parameters");
        return;
    }
    const uint32_t op = BlendOpFromCode(KVGI32(args, 0));
    const uint32_t opAlpha = BlendOpFromCode(KVGI32(args, 1));
    RS::SetRenderState(RS_BLENDOP, op);
    RS::SetRenderState(RS_BLENDOPALPHA, opAlpha);
    RS::SetRenderState(RS_SEPALPHAENABLE, 1);
}
BUILTIN(F_GpuSetBlendMode)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    const BlendModeRow row = BlendMode(KVGI32(args, 0));
    SetBlendFactors(row.source, row.destination);
    RS::SetRenderState(RS_BLENDOP, row.operation);
    RS::SetRenderState(RS_BLENDOPALPHA, row.operation);
}
BUILTIN(F_GpuSetBlendModeExt)
{
    RValue_SetReal(result, -1.0);
    RValue* values = SpreadArguments(args, argc, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                                     "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (values == nullptr) return;
    const auto source = static_cast<uint32_t>(KVGI32(values, 0));
    const auto destination = static_cast<uint32_t>(KVGI32(values, 1));
    SetBlendFactors(source, destination);
}
BUILTIN(F_GpuSetBlendModeExtSepAlpha)
{
    RValue_SetReal(result, -1.0);
    RValue* values =
        SpreadArguments(args, argc, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                        "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (values == nullptr) return;
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = static_cast<uint32_t>(KVGI32(values, i));
    RS::SetRenderState(RS_SRCBLEND, v[0]);
    RS::SetRenderState(RS_DESTBLEND, v[1]);
    RS::SetRenderState(RS_SRCBLENDALPHA, v[2]);
    RS::SetRenderState(RS_DESTBLENDALPHA, v[3]);
    RS::SetRenderState(RS_SEPALPHAENABLE, 1);
}
BUILTIN(F_GpuSetColourWriteEnable)
{
    RValue_SetReal(result, -1.0);
    RValue* values =
        SpreadArguments(args, argc, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                        "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (values == nullptr) return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (KVGI32(values, i) != 0) mask |= 1u << i;
    RS::SetRenderState(RS_COLORWRITEENABLE, mask);
}
BUILTIN(F_GpuSetDepth)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
        return;
    }
    Draw_SetCurrentDepthRaw(static_cast<float>(KVGR(args, 0)));
}
BUILTIN(F_GpuSetFog)
{
    RValue_SetReal(result, -1.0);
    RValue* values = SpreadArguments(args, argc, 4, true,
                                     "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                                     "gpu_set_fog() - invalid array (must be 4 values)");
    if (values == nullptr) return;
    const int32_t enable = KVGI32(values, 0);
    const auto colour = static_cast<uint32_t>(KVGI32(values, 1));
    const float start = KVGF(values, 2);
    const float end = KVGF(values, 3);
    RS::SetRenderState(RS_FOGENABLE, static_cast<uint32_t>(enable));
    if (enable == 0) return;
    RS::SetRenderState(RS_FOGCOLOR, (colour & 0xFFFFFFu) | 0xFF000000u);
    RS::SetRenderStateFloat(RS_FOGSTART, start);
    RS::SetRenderStateFloat(RS_FOGEND, end);
}
BUILTIN(F_GpuSetSpriteCull)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_sprite_cull() - should be given a single parameter");
        return;
    }
    Draw_SetSpriteCullOff(!KVGB(args, 0));
}

// --- Texture stages ---

enum StageKind { STAGE_FILTER, STAGE_REPEAT, STAGE_INT, STAGE_FLOAT, STAGE_ANISO };
struct StageFamily {
    StageKind kind;
    int32_t state;
    const char* getError;
    const char* getExtError;
    const char* setError;
    const char* setExtError;
};

bool StageInRange(int32_t stage) { return stage >= 0 && stage < TEXTURE_STAGE_COUNT; }

template <const StageFamily& F>
double ReadStage(int32_t stage)
{
    const uint32_t v = RS::GetSamplerState(stage, F.state);
    switch (F.kind) {
    case STAGE_FILTER: return v == 1 ? 1.0 : 0.0;
    case STAGE_REPEAT: return v == 0 ? 1.0 : 0.0;
    case STAGE_FLOAT: return StateNumber(v, true);
    default: return static_cast<double>(v);
    }
}

// The stage's value of argument n; false (after the console line for an
// aniso value outside 1 .. 16) when nothing is to change.
template <const StageFamily& F>
bool StageValue(RValue* args, int n, uint32_t* out)
{
    switch (F.kind) {
    case STAGE_FILTER: *out = KVGB(args, n) ? 1 : 0; return true;
    case STAGE_REPEAT: *out = KVGB(args, n) ? 0 : 1; return true;
    case STAGE_FLOAT: *out = RenderState_FloatBits(KVGF(args, n)); return true;
    case STAGE_INT: *out = static_cast<uint32_t>(KVGI32(args, n)); return true;
    case STAGE_ANISO: {
        const int32_t v = KVGI32(args, n);
        if (v < 1 || v > 16) {
            g_pDebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
            return false;
        }
        *out = static_cast<uint32_t>(v);
        return true;
    }
    }
    return false;
}

template <const StageFamily& F>
void WriteStage(int32_t stage, uint32_t value)
{
    if (F.kind == STAGE_FILTER) {
        RS::SetSamplerState(stage, SS_MAGFILTER, value);
        RS::SetSamplerState(stage, SS_MINFILTER, value);
    } else if (F.kind == STAGE_REPEAT) {
        RS::SetSamplerState(stage, SS_ADDRESSU, value);
        RS::SetSamplerState(stage, SS_ADDRESSV, value);
    } else {
        RS::SetSamplerState(stage, F.state, value);
    }
}

template <const StageFamily& F>
void GetStage(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (argc != 0) {
        Error_Raise("%s", F.getError);
        return;
    }
    RValue_SetReal(result, ReadStage<F>(0));
}
template <const StageFamily& F>
void GetStageExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Raise("%s", F.getExtError);
        return;
    }
    const int32_t stage = KVGI32(args, 0);
    if (!StageInRange(stage)) {
        RValue_SetReal(result, F.kind == STAGE_FILTER || F.kind == STAGE_REPEAT ? 0.0 : -1.0);
        return;
    }
    RValue_SetReal(result, ReadStage<F>(stage));
}
template <const StageFamily& F>
void SetStage(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("%s", F.setError);
        return;
    }
    uint32_t value = 0;
    if (!StageValue<F>(args, 0, &value)) return;
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) WriteStage<F>(stage, value);
}
template <const StageFamily& F>
void SetStageExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Raise("%s", F.setExtError);
        return;
    }
    uint32_t value = 0;
    if (!StageValue<F>(args, 1, &value)) return;
    const int32_t stage = KVGI32(args, 0);
    if (StageInRange(stage)) WriteStage<F>(stage, value);
}

constexpr StageFamily kFilter{STAGE_FILTER, SS_MAGFILTER, "gpu_get_texfilter() - shouldn't take any arguments",
                              "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
                              "gpu_set_texfilter() - should be passed a single parameter",
                              "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"};
constexpr StageFamily kRepeat{STAGE_REPEAT, SS_ADDRESSU, "gpu_get_texrepeat() - shouldn't take any arguments",
                              "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
                              "gpu_set_texrepeat() - should be passed a single parameter",
                              "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"};
constexpr StageFamily kMipFilter{
    STAGE_INT, SS_MIPFILTER, "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index",
    "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
constexpr StageFamily kMinMip{STAGE_FLOAT, SS_MINMIP, "gpu_get_texminmip() - shouldn't take any parameters",
                              "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index",
                              "gpu_set_texminmip() - should be passed a single parameter",
                              "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
constexpr StageFamily kMaxMip{STAGE_FLOAT, SS_MAXMIP, "gpu_get_texmaxmip() - shouldn't take any parameters",
                              "gpu_get_texmaxmip_ext() - should take stage index",
                              "gpu_set_texmaxmip() - should be passed a single parameter",
                              "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
constexpr StageFamily kMipBias{STAGE_FLOAT, SS_MIPBIAS, "gpu_get_texmipbias() - shouldn't take any parameters",
                               "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index",
                               "gpu_set_texmipbias() - should be passed a single parameter",
                               "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
constexpr StageFamily kMaxAniso{
    STAGE_ANISO, SS_MAXANISO, "gpu_get_texmaxaniso() - shouldn't take any parameters",
    "gpu_get_texmaxaniso_ext() - should take stage index", "gpu_set_texmaxaniso() - should be passed a single parameter",
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
constexpr StageFamily kMipEnable{
    STAGE_INT, SS_MIPENABLE, "gpu_get_texmipenable() - shouldn't take any parameters",
    "gpu_get_texmipenable_ext() - should take stage index", "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// --- Stack, maps, scissor, flushes ---

struct StateKey {
    const char* key;
    int32_t id;
    bool isFloat;
};
constexpr StateKey kRenderKeys[] = {
    {"blendenable", RS_BLENDENABLE, false},       {"ztestenable", RS_ZTESTENABLE, false},
    {"zfunc", RS_ZFUNC, false},                   {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},           {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},              {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},             {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},           {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPALPHAENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHATESTREF, false},     {"alphatestfunc", RS_ALPHATESTFUNC, false},
    {"stencilenable", RS_STENCILENABLE, false},   {"stencilfunc", RS_STENCILFUNC, false},
    {"stencilref", RS_STENCILREF, false},         {"stencilreadmask", RS_STENCILREADMASK, false},
    {"stencilwritemask", RS_STENCILWRITEMASK, false}, {"stencilfail", RS_STENCILFAIL, false},
    {"stencilzfail", RS_STENCILZFAIL, false},     {"stencilpass", RS_STENCILPASS, false},
};
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false},   {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISO, false},
    {"mipenable", SS_MIPENABLE, false},
};

// A map value as a state's bits. Integers wrap to 32 bits, so the unsigned
// numbers gpu_get_state writes (4294967295 for an all-ones mask) come back
// as the same bits.
uint32_t MapValueBits(const RValue* value, bool isFloat)
{
    const double real = RValue_ToReal(value);
    if (isFloat) return RenderState_FloatBits(static_cast<float>(real));
    if (!(real > -9.2e18 && real < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(real));
}

BUILTIN(F_GpuPushState) { RS::PushStates(); }
BUILTIN(F_GpuPopState) { RS::PopStates(false); }

BUILTIN(F_GpuGetState)
{
    DsMutexGuard lock;
    const int32_t map = DsMap_Create(0);
    for (const StateKey& k : kRenderKeys) DsMap_AddReal(map, k.key, StateNumber(RS::GetRenderState(k.id), k.isFloat));
    char key[32];
    for (const StateKey& k : kSamplerKeys) {
        for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            DsMap_AddReal(map, key, StateNumber(RS::GetSamplerState(stage, k.id), k.isFloat));
        }
    }
    RValue_SetReal(result, map);
}

BUILTIN(F_GpuSetState)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    const int32_t index = KVGI32(args, 0);
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetFromIndex(index);
    if (map == nullptr) {
        Error_Raise("gpu_set_state() - ds_map index is invalid");
        return;
    }
    map->ForEach([](const DsMapEntry& entry) {
        const char* name = RValue_Kind(&entry.key) == VALUE_STRING ? RValue_TextOrNull(&entry.key) : nullptr;
        if (name == nullptr) return;
        for (const StateKey& k : kRenderKeys) {
            if (std::strcmp(name, k.key) == 0) {
                RS::SetRenderState(k.id, MapValueBits(&entry.value, k.isFloat));
                return;
            }
        }
        for (const StateKey& k : kSamplerKeys) {
            const size_t length = std::strlen(k.key);
            if (std::strncmp(name, k.key, length) != 0) continue;
            const long stage = std::strtol(name + length, nullptr, 10);
            if (StageInRange(static_cast<int32_t>(stage)))
                RS::SetSamplerState(static_cast<int32_t>(stage), k.id, MapValueBits(&entry.value, k.isFloat));
            return;
        }
    });
}

BUILTIN(F_GpuSetScissor)
{
    int32_t rect[4];
    KVObjectBase* object = argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT ? Arg_GetStruct(args, 0) : nullptr;
    if (object != nullptr) {
        static const char* const kMembers[] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i) {
            const RValue* member = Struct_FindMember(object, kMembers[i]);
            if (member == nullptr) return;
            rect[i] = RValue_ToInt32(member);
        }
    } else if (argc >= 4) {
        for (int i = 0; i < 4; ++i) rect[i] = KVGI32(args, i);
    } else {
        // Fewer than four numbers say no rectangle.
        return;
    }
    VertexBuilder_Flush();
    GR_D3D_SetScissor(rect[0], rect[1], rect[2], rect[3]);
}

BUILTIN(F_DrawFlush)
{
    RValue_SetReal(result, 0.0);
    VertexBuilder_Flush();
}

BUILTIN(F_DrawTextureFlush)
{
    RValue_SetReal(result, 0.0);
    VertexBuilder_Flush();
    if (Graphics_Seams().flushAllTextures) Graphics_Seams().flushAllTextures();
}

void Add(const char* name, BuiltinFunction function, int32_t count) { Function_Add(name, function, count, true); }

template <const StageFamily& F>
void AddStageSetters(const char* name, const char* extName)
{
    Add(name, SetStage<F>, 1);
    Add(extName, SetStageExt<F>, 2);
}
template <const StageFamily& F>
void AddStageGetters(const char* name, const char* extName)
{
    Add(name, GetStage<F>, 0);
    Add(extName, GetStageExt<F>, 1);
}

}  // namespace

void GpuBuiltins_AddFlushRows()
{
    Add("draw_texture_flush", F_DrawTextureFlush, 0);
    Add("draw_flush", F_DrawFlush, 0);
}

void GpuBuiltins_AddStateRows()
{
    Add("gpu_set_sprite_cull", F_GpuSetSpriteCull, 1);
    Add("gpu_set_stencil_enable", SetState<kStencilEnable>, 1);
    Add("gpu_set_stencil_func", SetState<kStencilFunc>, 1);
    Add("gpu_set_stencil_ref", SetState<kStencilRef>, 1);
    Add("gpu_set_stencil_read_mask", SetState<kStencilReadMask>, 1);
    Add("gpu_set_stencil_write_mask", SetState<kStencilWriteMask>, 1);
    Add("gpu_set_stencil_fail", SetState<kStencilFail>, 1);
    Add("gpu_set_stencil_depth_fail", SetState<kStencilDepthFail>, 1);
    Add("gpu_set_stencil_pass", SetState<kStencilPass>, 1);
    Add("gpu_set_blendenable", SetState<kBlendEnable>, 1);
    Add("gpu_set_depth", F_GpuSetDepth, 1);
    Add("gpu_set_ztestenable", SetState<kZTestEnable>, 1);
    Add("gpu_set_zfunc", SetState<kZFunc>, 1);
    Add("gpu_set_zwriteenable", SetState<kZWriteEnable>, 1);
    Add("gpu_set_fog", F_GpuSetFog, -1);
    Add("gpu_set_cullmode", SetState<kCullMode>, 1);
    Add("gpu_set_blendmode", F_GpuSetBlendMode, 1);
    Add("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1);
    Add("gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1);
    Add("gpu_set_blendequation", F_GpuSetBlendEquation, 1);
    Add("gpu_set_blendequation_sepalpha", F_GpuSetBlendEquationSepAlpha, 2);
    Add("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1);
    Add("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1);
    Add("gpu_set_alphatestenable", SetState<kAlphaTestEnable>, 1);
    Add("gpu_set_alphatestref", SetState<kAlphaTestRef>, 1);

    AddStageSetters<kFilter>("gpu_set_texfilter", "gpu_set_texfilter_ext");
    AddStageSetters<kRepeat>("gpu_set_texrepeat", "gpu_set_texrepeat_ext");
    AddStageSetters<kFilter>("gpu_set_tex_filter", "gpu_set_tex_filter_ext");
    AddStageSetters<kRepeat>("gpu_set_tex_repeat", "gpu_set_tex_repeat_ext");
    AddStageSetters<kMipFilter>("gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext");
    AddStageSetters<kMipBias>("gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext");
    AddStageSetters<kMinMip>("gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext");
    AddStageSetters<kMaxMip>("gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext");
    AddStageSetters<kMaxAniso>("gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext");
    AddStageSetters<kMipEnable>("gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext");

    Add("gpu_get_sprite_cull", F_GpuGetSpriteCull, 0);
    Add("gpu_get_stencil_enable", GetFlag<RS_STENCILENABLE>, 0);
    Add("gpu_get_stencil_func", GetValue<RS_STENCILFUNC>, 0);
    Add("gpu_get_stencil_ref", GetValue<RS_STENCILREF>, 0);
    Add("gpu_get_stencil_read_mask", GetValue<RS_STENCILREADMASK>, 0);
    Add("gpu_get_stencil_write_mask", GetValue<RS_STENCILWRITEMASK>, 0);
    Add("gpu_get_stencil_fail", GetValue<RS_STENCILFAIL>, 0);
    Add("gpu_get_stencil_depth_fail", GetValue<RS_STENCILZFAIL>, 0);
    Add("gpu_get_stencil_pass", GetValue<RS_STENCILPASS>, 0);
    Add("gpu_get_blendenable", GetFlag<RS_BLENDENABLE>, 0);
    Add("gpu_get_depth", F_GpuGetDepth, 0);
    Add("gpu_get_ztestenable", GetFlag<RS_ZTESTENABLE>, 0);
    Add("gpu_get_zfunc", GetValue<RS_ZFUNC>, 0);
    Add("gpu_get_zwriteenable", GetFlag<RS_ZWRITEENABLE>, 0);
    Add("gpu_get_fog", F_GpuGetFog, 0);
    Add("gpu_get_cullmode", GetValue<RS_CULLMODE>, 0);
    Add("gpu_get_blendmode", F_GpuGetBlendMode, 0);
    Add("gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0);
    Add("gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0);
    Add("gpu_get_blendmode_src", GetValue<RS_SRCBLEND>, 0);
    Add("gpu_get_blendmode_dest", GetValue<RS_DESTBLEND>, 0);
    Add("gpu_get_blendmode_srcalpha", GetValue<RS_SRCBLENDALPHA>, 0);
    Add("gpu_get_blendmode_destalpha", GetValue<RS_DESTBLENDALPHA>, 0);
    Add("gpu_get_blendequation", F_GpuGetBlendEquation, 0);
    Add("gpu_get_blendequation_sepalpha", F_GpuGetBlendEquationSepAlpha, 0);
    Add("gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0);
    Add("gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0);
    Add("gpu_get_alphatestenable", GetFlag<RS_ALPHATESTENABLE>, 0);
    Add("gpu_get_alphatestref", GetValue<RS_ALPHATESTREF>, 0);

    AddStageGetters<kFilter>("gpu_get_texfilter", "gpu_get_texfilter_ext");
    AddStageGetters<kRepeat>("gpu_get_texrepeat", "gpu_get_texrepeat_ext");
    AddStageGetters<kFilter>("gpu_get_tex_filter", "gpu_get_tex_filter_ext");
    AddStageGetters<kRepeat>("gpu_get_tex_repeat", "gpu_get_tex_repeat_ext");
    AddStageGetters<kMipFilter>("gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext");
    AddStageGetters<kMipBias>("gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext");
    AddStageGetters<kMinMip>("gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext");
    AddStageGetters<kMaxMip>("gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext");
    AddStageGetters<kMaxAniso>("gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext");
    AddStageGetters<kMipEnable>("gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext");

    Add("gpu_push_state", F_GpuPushState, 0);
    Add("gpu_pop_state", F_GpuPopState, 0);
    Add("gpu_get_state", F_GpuGetState, 0);
    Add("gpu_set_state", F_GpuSetState, 1);
    Add("gpu_set_scissor", F_GpuSetScissor, -1);
    Add("gpu_get_scissor", F_GpuGetScissor, 0);
}
