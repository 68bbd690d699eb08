// Shared test harness of the script runtime: a fixture that puts the
// process-wide runtime settings back to their start values around each test,
// and an owning value holder for building operands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/rvalue.h"

namespace brennik::test {

// Resets the comparison epsilon, the copy-on-write and strict-number switches,
// the owner token and error suppression before and after every test.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// An RValue that releases itself.
class Value {
public:
    Value() { RValue_InitUndefined(&m_value); }
    Value(const Value& other);
    Value& operator=(const Value& other);
    ~Value() { RValue_Release(&m_value); }

    static Value Real(double d);
    static Value Int32(int32_t i);
    static Value Int64(int64_t i);
    static Value Bool(bool b);
    static Value String(const char* text);
    static Value Undefined();
    static Value Unset();
    static Value Ref(int32_t typeCode, int32_t index);
    // A value of any kind with a raw payload (vectors, pointers, null records).
    static Value Raw(uint32_t kind, int64_t payload);
    // An object value (struct, instance or method).
    static Value Object(KVObjectBase* object);

    RValue* get() { return &m_value; }
    const RValue* get() const { return &m_value; }
    RValue* operator->() { return &m_value; }
    const RValue* operator->() const { return &m_value; }
    uint32_t kind() const { return RValue_Kind(&m_value); }

private:
    RValue m_value;
};

// A new array value holding copies of the values, in order.
Value ArrayOf(std::initializer_list<Value> elements);

// The message of the runtime error that `body` raises, or "" when none.
template <typename F>
std::string RaisedMessage(F&& body);

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Calls the registered built-in of that name through the dispatcher, as a
// script call does (no self or other); a name that is not registered fails
// the test and gives undefined.
Value CallByName(const char* name, std::vector<Value> args = {});
// The message that call raises ("" when none).
std::string RaisedByName(const char* name, std::vector<Value> args = {});

}  // namespace brennik::test

#include "support/runtime_fixture_inl.h"
