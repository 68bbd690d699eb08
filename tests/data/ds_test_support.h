// Shared harness of the data-structure tests: every test starts with empty
// container tables and the ds_* built-ins registered, calls built-ins by name
// as scripts do, and records what reaches the main console.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "data/containers/builtins/function_ds.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "support/runtime_fixture.h"

namespace dstest {

using brennik::test::RaisedMessage;
using brennik::test::Value;

class RecordingConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char buffer[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    std::string text;
};

class DsTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Ds_FreeAll();
        Ds_SetPrecision(1e-8);
        Function_Clear();
        Function_DS_Init();
        Function_SetArgumentChecks(true);
        m_savedMain = g_pMainConsole;
        g_pMainConsole = &m_console;
    }

    void TearDown() override
    {
        g_pMainConsole = m_savedMain;
        Ds_FreeAll();
        Function_SetArgumentChecks(true);
        Function_Clear();
        Ds_SetPrecision(1e-8);
        RuntimeTest::TearDown();
    }

public:
    // Calls the registered built-in of that name with the arguments.
    static Value Call(const char* name, std::vector<Value> args = {}) { return CallByName(name, std::move(args)); }

    // The message the call raises ("" when none).
    static std::string Raised(const char* name, std::vector<Value> args = {})
    {
        return RaisedByName(name, std::move(args));
    }

protected:
    std::string TakeConsole()
    {
        std::string text = m_console.text;
        m_console.text.clear();
        return text;
    }

    RecordingConsole m_console;

private:
    tagIConsole* m_savedMain = nullptr;
};

inline Value R(double d) { return Value::Real(d); }
inline Value S(const char* text) { return Value::String(text); }
inline Value ListRef(int32_t index) { return Value::Ref(REFTYPE_DS_LIST, index); }
inline Value MapRef(int32_t index) { return Value::Ref(REFTYPE_DS_MAP, index); }

inline double Real(const Value& v) { return RValue_ToReal(v.get()); }
inline int32_t IndexOf(const Value& ref) { return Ref_Index(ref.get()); }
inline bool IsUndefined(const Value& v) { return v.kind() == VALUE_UNDEFINED; }
inline std::string Text(const Value& v) { return RValue_TextOrEmpty(v.get()); }

}  // namespace dstest
