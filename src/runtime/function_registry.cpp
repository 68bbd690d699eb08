#include "runtime/function_registry.h"

#include <alloca.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"
#include "runtime/script_lookup.h"

namespace {

constexpr const char* kFunctionFile = "Files/Code/Code_Function";
constexpr int kFunctionAddLine = 60;
constexpr int32_t kGrowRows = 500;

BuiltinFunctionRow* s_rows = nullptr;
int32_t s_count = 0;
int32_t s_capacity = 0;
const BuiltinFunctionRow* s_current = nullptr;
bool s_argumentChecks = true;

// --- Name map: name (copied) -> row position ---

// Hashes names as views, so that a look-up by a C string copies nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using NameMap = std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>>;

NameMap& Names()
{
    static NameMap names;
    return names;
}

int32_t* FindName(const char* name)
{
    auto found = Names().find(std::string_view(name));
    return found != Names().end() ? &found->second : nullptr;
}

// --- Checked and unchecked forms of the hot built-ins ---

constexpr const char* kCheckedNames[] = {
    "ds_grid_set",     "ds_grid_get",     "vertex_position", "vertex_position_3d", "vertex_colour", "vertex_color",
    "vertex_argb",     "vertex_texcoord", "vertex_normal",   "vertex_float1",      "vertex_float2", "vertex_float3",
    "vertex_float4",   "vertex_ubyte4",   "vertex_submit",   "vertex_submit_ext",  "vertex_freeze",
};
constexpr size_t kCheckedCount = sizeof kCheckedNames / sizeof kCheckedNames[0];

struct CheckVariants {
    BuiltinFunction checked = nullptr;
    BuiltinFunction unchecked = nullptr;
};
CheckVariants s_variants[kCheckedCount];

// Registration is engine start-up, not game code: a duplicate name is
// reported, but the report must not unwind the registration routine.
void ReportDuplicate(const char* name)
{
    try {
        Error_Raise("Function_Add being called twice for the same function name %s", name);
    } catch (const KVBSLException& exception) {
        g_pErrorConsole->Output("%s\n", exception.Message().c_str());
    }
}

// Restores the running-built-in pointer on every exit, also by exception.
class CurrentBuiltinScope {
public:
    explicit CurrentBuiltinScope(const BuiltinFunctionRow* row) : m_saved(s_current) { s_current = row; }
    ~CurrentBuiltinScope() { s_current = m_saved; }
    CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
    CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

private:
    const BuiltinFunctionRow* m_saved;
};

// Inlined into both callers: game code's built-in calls go through it once
// per call, and a call level costs as much as what it does.
[[gnu::always_inline]] inline RValue* CallRow(const BuiltinFunctionRow& row, CInstance* self, CInstance* other,
                                              RValue* result, int32_t argc, RValue** args)
{
    if (argc < 0) argc = 0;
    // Plain copies: the built-in does not own its arguments.
    const int32_t slots = Function_ArgumentSlots(argc, row.argumentCount);
    auto* values = static_cast<RValue*>(alloca(sizeof(RValue) * static_cast<size_t>(slots)));
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&values[i], args[i], sizeof(RValue));
    for (int32_t i = argc; i < slots; ++i) RValue_InitUndefined(&values[i]);
    RValue_SetUndefined(result);
    CurrentBuiltinScope scope(&row);
    row.function(result, self, other, argc, values);
    return result;
}

// --- The module registration order ---

struct ModuleRegistration {
    const char* consoleText;
    // The module's registration routines in call order. The runtime sits
    // below the modules, so each library hands its routines in at start-up
    // (Function_AddModuleRoutine) instead of the runtime naming them.
    std::vector<BuiltinRegistrationRoutine> routines;
};

ModuleRegistration s_modules[BUILTIN_MODULE_COUNT] = {
    {"Game..", {}},      // Function_Game_Init
    {"Math..", {}},      // Function_Math_Init
    {"Graphic..", {}},   // Function_Graphics_Init
    {"File..", {}},      // Function_File_Init
    {"Resource..", {}},  // Function_Resource_Init
    {"Interaction..", {}},  // Function_Interaction_Init
    {"3D..", {}},        // Function_GPU_Init
    {"Particle..", {}},  // Function_Particle_Init
    {"Misc..", {}},      // Function_Misc_Init
    {"Time..", {}},      // Function_Time_Init
    {"DS..", {}},        // Function_DS_Init
    {"Sound..", {}},     // Function_Sound_Init
    {"Physics..", {}},   // Function_Physics_Init
    {"Gamepad..", {}},   // Function_Gamepad_Init
    {"Buffers..", {}},   // Buffer_InitLocks, Function_VertexBuffer_Init
    {"Networking..", {}},  // Function_Networking_Init
    {"Shaders..", {}},   // Function_Shader_Init, Function_VertexFormat_Init
    {"Kavo..", {}},      // KavoFunctions_Register, Function_Wallpaper_Init, Function_Layer_Init
    {"Multiplayer..", {}},  // Function_Rollback_Init, Function_WallpaperConfig_Init
};

}  // namespace

void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount, bool /*flag*/)
{
    if (s_count == s_capacity) {
        int32_t capacity = s_capacity + kGrowRows;
        void* rows = MemoryManager_Realloc(s_rows, sizeof(BuiltinFunctionRow) * static_cast<size_t>(capacity),
                                           kFunctionFile, kFunctionAddLine, false);
        if (rows == nullptr) return;
        s_rows = static_cast<BuiltinFunctionRow*>(rows);
        s_capacity = capacity;
    }
    int32_t position = s_count;
    s_rows[position] = BuiltinFunctionRow{name, function, argumentCount};
    ++s_count;
    if (name == nullptr) return;
    if (FindName(name)) ReportDuplicate(name);
    Names().insert_or_assign(name, position);
}

bool Function_Find(const char* name, int32_t* index)
{
    *index = -1;
    if (name == nullptr || name[0] == '\0') return false;
    int32_t script = Script_FindIndex(name);
    if (script >= 0) {
        *index = FUNCTION_INDEX_SCRIPT_BASE + script;
        return true;
    }
    int32_t extension = Extension_FindFunction(name);
    if (extension >= 0) {
        *index = FUNCTION_INDEX_EXTENSION_BASE + extension;
        return true;
    }
    if (int32_t* position = FindName(name)) {
        *index = *position;
        return true;
    }
    return false;
}

void Function_GetDetails(int32_t index, const char** name, BuiltinFunction* function, int32_t* argumentCount)
{
    if (index < 0 || index >= s_count) return;
    const BuiltinFunctionRow& row = s_rows[index];
    if (name) *name = row.name;
    if (function) *function = row.function;
    if (argumentCount) *argumentCount = row.argumentCount;
}

void Function_Replace(const char* name, BuiltinFunction function)
{
    if (name == nullptr) return;
    if (int32_t* position = FindName(name)) s_rows[*position].function = function;
}

void Function_Clear()
{
    MemoryManager_Free(s_rows);
    s_rows = nullptr;
    s_count = 0;
    s_capacity = 0;
    // Forgetting the names too lets a further start-up cycle register the
    // same names without reporting each one as a duplicate.
    Names().clear();
}

RValue* Function_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                             RValue** args)
{
    if (index < 0 || index >= s_count) {
        RValue_SetUndefined(result);
        Error_Raise("unknown built-in function (index %d)", index);
        return result;
    }
    return CallRow(s_rows[index], self, other, result, argc, args);
}

void Function_CallPadded(BuiltinFunction function, int32_t argumentCount, CInstance* self, CInstance* other,
                         RValue* result, int32_t argc, RValue* values)
{
    if (argc < 0) argc = 0;
    const int32_t slots = Function_ArgumentSlots(argc, argumentCount);
    if (argc < slots) {
        auto* padded = static_cast<RValue*>(alloca(sizeof(RValue) * static_cast<size_t>(slots)));
        if (argc > 0) std::memcpy(padded, values, sizeof(RValue) * static_cast<size_t>(argc));
        for (int32_t i = argc; i < slots; ++i) RValue_InitUndefined(&padded[i]);
        values = padded;
    }
    function(result, self, other, argc, values);
}

RValue* Function_CallBuiltinNamed(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                                  RValue** args, const char* name)
{
    if (index < 0 || index >= s_count) {
        RValue_SetUndefined(result);
        Error_Raise("unknown built-in function %s", name ? name : "<unnamed>");
        return result;
    }
    return CallRow(s_rows[index], self, other, result, argc, args);
}

void Function_SetArgumentChecks(bool enabled)
{
    s_argumentChecks = enabled;
    for (size_t i = 0; i < kCheckedCount; ++i) {
        BuiltinFunction function = enabled ? s_variants[i].checked : s_variants[i].unchecked;
        if (function) Function_Replace(kCheckedNames[i], function);
    }
}

bool Function_ArgumentChecksEnabled() { return s_argumentChecks; }

void Function_SetCheckVariants(const char* name, BuiltinFunction checked, BuiltinFunction unchecked)
{
    if (name == nullptr) return;
    for (size_t i = 0; i < kCheckedCount; ++i)
        if (std::strcmp(kCheckedNames[i], name) == 0) s_variants[i] = CheckVariants{checked, unchecked};
}

void InitBSLFunctions()
{
    for (const ModuleRegistration& module : s_modules) {
        g_pDebugConsole->Output("%s", module.consoleText);
        // By index: a routine may hand in another one, which then runs too.
        for (size_t i = 0; i < module.routines.size(); ++i) module.routines[i]();
    }
    g_pDebugConsole->Output("Fini\n");
}

bool Function_AddModuleRoutine(BuiltinModule module, BuiltinRegistrationRoutine routine)
{
    if (module < 0 || module >= BUILTIN_MODULE_COUNT || !routine) return false;
    std::vector<BuiltinRegistrationRoutine>& routines = s_modules[module].routines;
    if (std::find(routines.begin(), routines.end(), routine) == routines.end()) routines.push_back(routine);
    return true;
}

int32_t Function_Count() { return s_count; }

const BuiltinFunctionRow* Function_CurrentBuiltin() { return s_current; }
