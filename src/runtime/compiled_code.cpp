#include "runtime/compiled_code.h"


#include "platform/system/clock.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/stack_trace.h"
#include "runtime/variable_names.h"

namespace {

const CompiledCodeDescriptor* s_registered = nullptr;
// What the loader fetched; all zero without compiled code.
CompiledCodeDescriptor s_fetched = {};
int32_t s_preRegisterCount = 0;
int32_t s_variableIdCapacity = 0;

int64_t NowMicroseconds() { return Timing_GetMicroseconds(); }

int32_t Milliseconds(int64_t microseconds) { return static_cast<int32_t>(microseconds / 1000); }

int32_t ResolveVariableSlots()
{
    int32_t count = 0;
    if (s_fetched.variableSlots == nullptr) return 0;
    for (NameSlot* const* p = s_fetched.variableSlots; *p != nullptr; ++p, ++count) {
        NameSlot* slot = *p;
        if (slot->name == nullptr) continue;
        if (slot->index < VARIABLE_NAMED_BASE) slot->index = Variable_FindOrAddCompiledName(slot->name);
        else Variable_BindCompiledName(slot->name, slot->index);
    }
    return count;
}

int32_t ResolveFunctionSlots()
{
    int32_t count = 0;
    if (s_fetched.functionSlots == nullptr) return 0;
    for (NameSlot* const* p = s_fetched.functionSlots; *p != nullptr; ++p, ++count) {
        NameSlot* slot = *p;
        int32_t index = -1;
        Function_Find(slot->name, &index);
        slot->index = index;
    }
    return count;
}

void ResolveSelfSlots()
{
    if (s_fetched.scripts == nullptr) return;
    for (int32_t i = 0; i < s_fetched.compiledScriptCount; ++i) {
        const CompiledScriptRow& row = s_fetched.scripts[i];
        if (row.selfSlot == nullptr) continue;
        int32_t index = -1;
        Function_Find(row.name, &index);
        // Otherwise the compiler's own value (100000 + row) stays.
        if (index > 0) row.selfSlot->index = index;
    }
}

}  // namespace

void Code_RegisterCompiled(const CompiledCodeDescriptor* descriptor) { s_registered = descriptor; }

bool Code_DescribeCompiled(CompiledCodeDescriptor* out)
{
    if (out == nullptr) return false;
    if (s_registered) *out = *s_registered;
    else *out = CompiledCodeDescriptor{};
    return false;
}

bool Code_FetchCompiled()
{
    Code_DescribeCompiled(&s_fetched);
    if (s_fetched.compiledScriptCount < 0 || s_fetched.scripts == nullptr) s_fetched.compiledScriptCount = 0;
    StackTrace_SetAnchor(s_fetched.currentFrameAnchor);
    return Code_HasCompiled();
}

void Code_ForgetCompiled()
{
    StackTrace_SetAnchor(nullptr);
    s_fetched = CompiledCodeDescriptor{};
}

bool Code_HasCompiled() { return s_fetched.scripts != nullptr; }

int32_t Code_CompiledScriptCount() { return s_fetched.compiledScriptCount; }

const CompiledScriptRow* Code_CompiledScriptRow(int32_t row)
{
    if (row < 0 || row >= s_fetched.compiledScriptCount || s_fetched.scripts == nullptr) return nullptr;
    return &s_fetched.scripts[row];
}

int32_t Code_VariableIdCapacity() { return s_variableIdCapacity; }
int32_t Code_PreRegisterCount() { return s_preRegisterCount; }

void Code_ResolvePreRegistered()
{
    // A new cycle of the restart loop keeps the names the first one made.
    if (GC_GlobalObject() != nullptr) return;
    if (s_fetched.preRegisterCount >= 1) s_preRegisterCount = s_fetched.preRegisterCount;
    if (s_fetched.variableIdCapacity >= 1) s_variableIdCapacity = s_fetched.variableIdCapacity;
    Variable_ResetNameTables(s_preRegisterCount, s_variableIdCapacity);
    if (s_fetched.variableSlots == nullptr) return;
    // The table may hold fewer slots than the count claims: stop at its end.
    NameSlot* const* p = s_fetched.variableSlots;
    for (int32_t i = 0; i < s_preRegisterCount && *p != nullptr; ++i, ++p) {
        NameSlot* slot = *p;
        if (slot->name) slot->index = Variable_PreRegister(slot->name);
    }
}

void Code_ResolveAfterLoad()
{
    int64_t start = NowMicroseconds();
    int32_t variableCount = ResolveVariableSlots();
    int64_t afterVariables = NowMicroseconds();
    int32_t functionCount = ResolveFunctionSlots();
    int64_t afterFunctions = NowMicroseconds();
    ResolveSelfSlots();
    int64_t end = NowMicroseconds();
    g_pMainConsole->Output("KVC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                           Milliseconds(end - start), Milliseconds(afterVariables - start),
                           Milliseconds(afterFunctions - afterVariables), Milliseconds(end - afterFunctions),
                           s_fetched.compiledScriptCount, functionCount, variableCount);
}
