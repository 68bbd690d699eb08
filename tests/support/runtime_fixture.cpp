#include "support/runtime_fixture.h"

#include <fstream>
#include <iterator>

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "runtime/runtime_settings.h"

namespace brennik::test {

namespace {
void ResetRuntimeSettings()
{
    g_CompareEpsilon = 0.00001;
    g_ArrayCopyOnWrite = true;
    g_StrictNumberText = true;
    g_CurrentOwnerToken = 0;
    Error_SetSuppressed(false);
    Error_ClearPending();
}
}  // namespace

void RuntimeTest::SetUp()
{
    MemoryManager_EnablePools();
    ResetRuntimeSettings();
}

void RuntimeTest::TearDown() { ResetRuntimeSettings(); }

Value::Value(const Value& other)
{
    RValue_InitUndefined(&m_value);
    RValue_Copy(&m_value, &other.m_value);
}

Value& Value::operator=(const Value& other)
{
    RValue_Assign(&m_value, &other.m_value);
    return *this;
}

Value Value::Real(double d)
{
    Value v;
    RValue_SetReal(v.get(), d);
    return v;
}

Value Value::Int32(int32_t i)
{
    Value v;
    RValue_SetInt32(v.get(), i);
    return v;
}

Value Value::Int64(int64_t i)
{
    Value v;
    RValue_SetInt64(v.get(), i);
    return v;
}

Value Value::Bool(bool b)
{
    Value v;
    RValue_SetBool(v.get(), b ? 1 : 0);
    return v;
}

Value Value::String(const char* text)
{
    Value v;
    RValue_SetString(v.get(), text);
    return v;
}

Value Value::Undefined() { return Value(); }

Value Value::Unset()
{
    Value v;
    RValue_InitUnset(v.get());
    return v;
}

Value Value::Ref(int32_t typeCode, int32_t index)
{
    Value v;
    RValue_SetRefValue(v.get(), typeCode, index);
    return v;
}

Value Value::Raw(uint32_t kind, int64_t payload)
{
    Value v;
    v->i64 = payload;
    v->flags = 0;
    v->kind = kind;
    return v;
}

Value Value::Object(KVObjectBase* object)
{
    Value v;
    RValue_SetObject(v.get(), object);
    return v;
}

Value ArrayOf(std::initializer_list<Value> elements)
{
    Value array;
    RValue_SetNewArray(array.get());
    for (const Value& element : elements) Array_Push(array.get(), element.get());
    return array;
}

Value CallByName(const char* name, std::vector<Value> args)
{
    Value result;
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    if (index < 0) return result;
    std::vector<RValue*> pointers;
    for (Value& value : args) pointers.push_back(value.get());
    Function_CallBuiltin(nullptr, nullptr, result.get(), static_cast<int32_t>(pointers.size()), index,
                         pointers.data());
    return result;
}

std::string RaisedByName(const char* name, std::vector<Value> args)
{
    return RaisedMessage([&] { CallByName(name, std::move(args)); });
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brennik::test
