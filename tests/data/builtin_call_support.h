// Helpers for calling script built-ins directly in tests: argument lists of
// owned values, array values, element texts, warnings caught as errors, and
// method values whose function is a test lambda.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/value_text.h"
#include "support/runtime_fixture.h"

namespace brennik::test {

// The argument count a built-in is registered with: its row in the function
// table when the test registered it, else its row in the data modules'
// registration (read once, into a table of its own). A function in neither
// fails the test.
int32_t RegisteredArgumentCount(BuiltinFunction function);

// Calls a built-in the way the dispatcher does: borrowed copies of the
// arguments, padded with undefined to the built-in's registered count, and a
// fresh undefined result.
inline Value CallBuiltin(BuiltinFunction function, std::vector<Value> args, CInstance* self = nullptr,
                         CInstance* other = nullptr)
{
    std::vector<RValue> raw;
    for (Value& value : args) raw.push_back(*value.get());
    Value result;
    Function_CallPadded(function, RegisteredArgumentCount(function), self, other, result.get(),
                        static_cast<int32_t>(raw.size()), raw.data());
    return result;
}

inline std::string RaisedByBuiltin(BuiltinFunction function, std::vector<Value> args)
{
    return RaisedMessage([&] { CallBuiltin(function, std::move(args)); });
}

// The text of a warning the body issues ("" for none): warnings are raised
// as errors while it runs.
template <typename F>
std::string WarningOf(F&& body)
{
    Error_SetErrorOnWarning(true);
    std::string text = RaisedMessage(std::forward<F>(body));
    Error_SetErrorOnWarning(false);
    return text;
}

inline Value Reals(std::initializer_list<double> values)
{
    Value array;
    RValue_SetNewArray(array.get());
    for (double d : values) {
        Value v = Value::Real(d);
        Array_Push(array.get(), v.get());
    }
    return array;
}

inline Value Strings(std::initializer_list<const char*> texts)
{
    Value array;
    RValue_SetNewArray(array.get());
    for (const char* text : texts) {
        Value v = Value::String(text);
        Array_Push(array.get(), v.get());
    }
    return array;
}

// The elements of an array value in the runtime's text form; a reminder
// entry when the value is no array.
inline std::vector<std::string> ElementTexts(const Value& array)
{
    if (array.kind() != VALUE_ARRAY) return {"<not an array>"};
    std::vector<std::string> texts;
    const RValueArray* record = array->arr;
    for (int32_t i = 0; record != nullptr && i < record->length; ++i)
        texts.push_back(RValue_ToDisplayText(&record->items[i]));
    return texts;
}

inline int32_t LengthOf(const Value& array)
{
    return array.kind() == VALUE_ARRAY && array->arr ? array->arr->length : -1;
}

// One row of the function table as a registration routine should leave it.
struct RegisteredRow {
    const char* name;
    int32_t count;
};

// Checks that the function table holds exactly these rows, in this order,
// with their argument counts.
inline void ExpectRegisteredRows(const std::vector<RegisteredRow>& rows)
{
    ASSERT_EQ(Function_Count(), static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        int32_t count = -2;
        Function_GetDetails(i, &name, nullptr, &count);
        EXPECT_STREQ(name, rows[static_cast<size_t>(i)].name);
        EXPECT_EQ(count, rows[static_cast<size_t>(i)].count) << rows[static_cast<size_t>(i)].name;
    }
}

// Method values that run a test lambda: the lambda sees self, other and the
// arguments, and fills the result. A table of thunks lets several callbacks
// exist at once.
using CallbackBody = std::function<void(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)>;

class Callbacks {
public:
    static constexpr int kSlots = 4;

    // A method value (unbound) whose native function runs the body.
    static Value Make(int slot, CallbackBody body)
    {
        Bodies()[slot] = std::move(body);
        Value method;
        Method_NewEmpty(method.get());
        static_cast<CScriptRef*>(method->obj)->m_builtinFunction = Thunks()[slot];
        return method;
    }
    static void Reset()
    {
        for (int i = 0; i < kSlots; ++i) Bodies()[i] = nullptr;
    }

private:
    template <int N>
    static void Thunk(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        if (Bodies()[N]) Bodies()[N](result, self, other, argc, args);
    }
    static CallbackBody* Bodies()
    {
        static CallbackBody bodies[kSlots];
        return bodies;
    }
    static BuiltinFunction* Thunks()
    {
        static BuiltinFunction thunks[kSlots] = {Thunk<0>, Thunk<1>, Thunk<2>, Thunk<3>};
        return thunks;
    }
};

}  // namespace brennik::test
