// Fixtures for the compiled-script interface: a data-file image holding a
// "SCPT" chunk, a runtime loaded the way the data-file loader leaves it
// before the first frame, and a stand-in for the room's instance lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collector_fixture.h"
#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/builtin_variables.h"
#include "runtime/code_object.h"
#include "runtime/compiled_code.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "runtime/script_calls.h"
#include "runtime/script_table.h"
#include "runtime/stack_trace.h"
#include "runtime/value_text.h"
#include "runtime/variable_global.h"
#include "runtime/variable_names.h"

namespace brennik::test {

// A loaded data file holding one "SCPT" chunk. An entry without a name is
// an empty entry (record offset 0).
class ScriptImage {
public:
    struct Entry {
        const char* name;
        uint32_t codeIndex;
    };

    explicit ScriptImage(const std::vector<Entry>& entries)
    {
        // "FORM", a size word, then the chunk's payload, its records and the
        // names, every offset counted from the start of the file.
        Put("FORM", 4);
        PutU32(0);
        m_payloadOffset = m_bytes.size();
        PutU32(static_cast<uint32_t>(entries.size()));
        size_t offsetsAt = m_bytes.size();
        for (size_t i = 0; i < entries.size(); ++i) PutU32(0);
        std::vector<size_t> nameFields(entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == nullptr) continue;
            SetU32(offsetsAt + 4 * i, static_cast<uint32_t>(m_bytes.size()));
            nameFields[i] = m_bytes.size();
            PutU32(0);
            PutU32(entries[i].codeIndex);
        }
        m_payloadSize = m_bytes.size() - m_payloadOffset;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == nullptr) continue;
            SetU32(nameFields[i], static_cast<uint32_t>(m_bytes.size()));
            Put(entries[i].name, std::strlen(entries[i].name) + 1);
        }
    }

    bool Load() const { return Script_Load(Payload(), m_payloadSize, m_bytes.data(), m_bytes.size()); }
    const uint8_t* Payload() const { return m_bytes.data() + m_payloadOffset; }
    size_t PayloadSize() const { return m_payloadSize; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    size_t PayloadOffset() const { return m_payloadOffset; }

private:
    void Put(const char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) m_bytes.push_back(static_cast<uint8_t>(data[i]));
    }
    void PutU32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void SetU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }

    std::vector<uint8_t> m_bytes;
    size_t m_payloadOffset = 0;
    size_t m_payloadSize = 0;
};

// The room's instance lists, played by plain structs: each "instance" is a
// struct kept alive in the root container.
class FakeInstances : public WithInstanceSource {
public:
    struct Instance {
        KVObjectBase* object;
        int32_t id;
        int32_t objectIndex;
        uint32_t flags;
    };

    KVObjectBase* Add(int32_t id, int32_t objectIndex, uint32_t flags = kPlaced)
    {
        KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GCObjectContainer_Add(object);
        instances.push_back(Instance{object, id, objectIndex, flags});
        objects[objectIndex];
        return object;
    }
    Instance* Find(const KVObjectBase* object)
    {
        for (Instance& instance : instances)
            if (instance.object == object) return &instance;
        return nullptr;
    }

    bool ActiveInstances(std::vector<KVObjectBase*>* out) override
    {
        if (!hasRoom) return false;
        for (const Instance& instance : instances) out->push_back(instance.object);
        return true;
    }
    KVObjectBase* FindById(int32_t id) override
    {
        for (const Instance& instance : instances)
            if (instance.id == id) return instance.object;
        return nullptr;
    }
    uint32_t Flags(const KVObjectBase* object) override
    {
        Instance* instance = Find(object);
        return instance ? instance->flags : 0;
    }
    bool ObjectExists(int32_t objectIndex) override { return objects.count(objectIndex) != 0; }
    void ObjectInstances(int32_t objectIndex, std::vector<KVObjectBase*>* out) override
    {
        for (const Instance& instance : instances)
            if (Descends(instance.objectIndex, objectIndex)) out->push_back(instance.object);
    }
    void PendingObjectChanges(std::vector<KVObjectBase*>* out) override
    {
        out->insert(out->end(), pendingObject.begin(), pendingObject.end());
    }
    void PendingActivations(std::vector<KVObjectBase*>* out) override
    {
        out->insert(out->end(), pendingActivation.begin(), pendingActivation.end());
    }
    bool IsInstanceOf(const KVObjectBase* object, int32_t objectIndex) override
    {
        Instance* instance = Find(object);
        return instance && Descends(instance->objectIndex, objectIndex);
    }

    bool Descends(int32_t object, int32_t ancestor) const
    {
        for (int32_t at = object, hops = 0; at >= 0 && hops < 100; ++hops) {
            if (at == ancestor) return true;
            auto parent = objects.find(at);
            at = parent == objects.end() ? -1 : parent->second;
        }
        return false;
    }

    std::vector<Instance> instances;  // in room-list order
    std::map<int32_t, int32_t> objects;  // object index -> parent (-1 none)
    std::vector<KVObjectBase*> pendingObject;
    std::vector<KVObjectBase*> pendingActivation;
    bool hasRoom = true;
};

// A runtime with a collector, an empty built-in function table and an empty
// built-in variable table; Load brings in compiled code and scripts the way
// the data-file loader does. Everything goes back in TearDown.
class CompiledGameTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Function_Clear();
        Variable_BuiltIn_Init();
        Variable_Global_Init();
        s_console.clear();
        DebugOverlay_SetOutputHook([](const char* text) { s_console += text; });
        Asset_SetNameResolver(&AssetName);
    }

    void TearDown() override
    {
        while (StackTrace_Current() != nullptr) StackTrace_Pop(StackTrace_Current());
        Script_Free();
        Script_SetGlobalInitCode({});
        Code_FreeAll();
        Code_ForgetCompiled();
        Code_RegisterCompiled(nullptr);
        Function_Clear();
        BuiltinVariables_Free();
        Variable_Global_Free();
        WithInstances_Install(nullptr);
        Error_ResetState();
        Error_SetUnhandledHandler(nullptr);
        Error_SetUnhandledHandlerInvoker(nullptr);
        Constructor_SetPendingNew(0);
        Method_SetBoundOtherIsCallerSelf(true);
        Run_SetRoomState(ROOM_STATE_NONE);
        DebugOverlay_SetOutputHook(nullptr);
        Asset_SetNameResolver(nullptr);
        CollectorTest::TearDown();
        Variable_ResetNameTables(0, 0);
    }

    // The loader's order: fetch the descriptor, pre-register its names, make
    // the global struct, read the scripts, resolve the rest, prepare. The
    // image stays loaded for the rest of the test, as a data file stays
    // loaded for the game (script names point into it).
    void Load(const CompiledCodeDescriptor* descriptor, const ScriptImage& scripts)
    {
        m_loaded.push_back(std::make_unique<ScriptImage>(scripts));
        Code_RegisterCompiled(descriptor);
        GC_Shutdown();
        Code_FetchCompiled();
        Code_ResolvePreRegistered();
        GC_InitGlobalObject(false);
        Script_Init();
        ASSERT_TRUE(m_loaded.back()->Load());
        Code_ResolveAfterLoad();
        ASSERT_TRUE(Script_Prepare());
    }

    static const char* AssetName(int32_t index, int32_t kind)
    {
        if (kind == 0 && index == 7) return "obj_player";
        return nullptr;
    }

    static inline std::string s_console;

private:
    std::vector<std::unique_ptr<ScriptImage>> m_loaded;
};

// A stand-in for the data library's "@@string@@" (string templates): the
// first argument's places {0}, {1}, ... take the texts of the others.
inline void StringTemplate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string format = argc > 0 ? RValue_ToDisplayText(&args[0]) : std::string();
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        size_t close = format.find('}', i);
        if (format[i] == '{' && close != std::string::npos && close > i + 1 &&
            format.find_first_not_of("0123456789", i + 1) == close) {
            int n = std::stoi(format.substr(i + 1, close - i - 1));
            if (n + 1 < argc) {
                text += RValue_ToDisplayText(&args[n + 1]);
                i = close;
                continue;
            }
        }
        text += format[i];
    }
    RValue_SetString(result, text.c_str());
}

// The message, long message and stack trace of a thrown exception struct.
struct ThrownReport {
    std::string message;
    std::string longMessage;
    std::string script;
    std::vector<std::string> stacktrace;
};

inline ThrownReport ReportOf(const KVBSLException& exception)
{
    ThrownReport report;
    const RValue& value = exception.Value();
    if (RValue_Kind(&value) != VALUE_OBJECT || value.obj == nullptr) return report;
    auto text = [&](const char* name) {
        const RValue* member = Struct_FindMember(value.obj, name);
        return member ? std::string(RValue_TextOrEmpty(member)) : std::string("<missing>");
    };
    report.message = text("message");
    report.longMessage = text("longMessage");
    report.script = text("script");
    const RValue* stack = Struct_FindMember(value.obj, "stacktrace");
    if (stack && RValue_Kind(stack) == VALUE_ARRAY && stack->arr)
        for (int32_t i = 0; i < stack->arr->length; ++i)
            report.stacktrace.push_back(RValue_TextOrEmpty(&stack->arr->items[i]));
    return report;
}

}  // namespace brennik::test
