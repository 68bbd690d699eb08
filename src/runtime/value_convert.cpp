// Conversions of a value to bool, int32, int64 and real, and the number-text
// parsers behind them.
//
// Number text knows two base prefixes ("0b" binary, "0x" hexadecimal), digit
// groups after underscores ("0xFF_FF", "1_000" for the integer parsers) and
// the "ref " form that reference values print as. While strict number text is
// on, characters left after the number make the real and int64 parsers fail;
// the int32 parser always refuses them.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "runtime/error.h"
#include "runtime/object_base.h"
#include "runtime/primitive_conversions.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

namespace {

// --- Number text ---

// 2 for "0b", 16 for "0x", 0 for decimal text. Only the lower-case prefixes
// count: "0X10" is decimal text (and reads as 0).
int BasePrefix(const char* text)
{
    if (text[0] != '0') return 0;
    if (text[1] == 'b') return 2;
    if (text[1] == 'x') return 16;
    return 0;
}

// The value of c as a digit of the base, or -1.
int DigitValue(char c, int base)
{
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return -1;
    return d < base ? d : -1;
}

// Whether c may start a digit group after underscores. Hexadecimal groups
// must start with 0-9 or an upper-case letter: a lower-case letter after an
// underscore ends the number.
bool StartsGroup(char c, int base)
{
    if (base == 16 && c >= 'a' && c <= 'f') return false;
    return DigitValue(c, base) >= 0;
}

// base^n in the unsigned type U, wrapping like the accumulation itself.
template <typename U>
U PowerOf(int base, size_t n)
{
    U power = 1;
    for (size_t i = 0; i < n; ++i) power = static_cast<U>(power * static_cast<U>(base));
    return power;
}

// Reads the digit groups that follow underscores at p into `number`
// (number = group + number * base^digits, wrapping in U). Trailing underscores
// without a group are consumed. True when at least one group was read.
template <typename U>
bool ReadUnderscoreGroups(const char*& p, int base, U& number)
{
    bool readGroup = false;
    while (*p == '_') {
        while (*p == '_') ++p;
        if (!StartsGroup(*p, base)) break;
        U group = 0;
        size_t digits = 0;
        for (int d; (d = DigitValue(*p, base)) >= 0; ++p, ++digits)
            group = static_cast<U>(group * static_cast<U>(base) + static_cast<U>(d));
        number = static_cast<U>(group + number * PowerOf<U>(base, digits));
        readGroup = true;
    }
    return readGroup;
}


// The standard decimal real conversion (white space, sign, fraction,
// exponent, "inf", "nan"), except that it never reads hexadecimal floating
// text: "-0x10" reads as the zero before the "x".
double ReadDecimalReal(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        *end = p + 1;
        return negative ? -0.0 : 0.0;
    }
    char* stop = nullptr;
    locale_t locale = Text_NumericLocale();
    double d = locale ? strtod_l(text, &stop, locale) : std::strtod(text, &stop);
    *end = stop;
    return d;
}

// --- Conversions ---

bool IsInstance(const RValue* v) { return v->obj != nullptr && v->obj->Kind() == OBJECT_KIND_INSTANCE; }

}  // namespace

int32_t Real_ToInt32(double d)
{
    if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int32_t>(d);
    return std::numeric_limits<int32_t>::min();
}

int64_t Real_ToInt64(double d)
{
    if (std::isnan(d)) return 0;
    if (std::isinf(d)) return d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // 2^63 is exact as a double; the range is [-2^63, 2^63).
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<int64_t>(d);
    return std::numeric_limits<int64_t>::min();
}

bool String_ParseNumber(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr) return false;
    const char* end;
    if (int base = BasePrefix(text)) {
        const char* digits = text + 2;
        char* stop = nullptr;
        uint64_t number = std::strtoull(digits, &stop, base);
        bool read = stop != digits;
        end = stop;
        if (ReadUnderscoreGroups(end, base, number)) read = true;
        *out = static_cast<double>(number);
        if (!read) return false;
    } else {
        double d = ReadDecimalReal(text, &end);
        if (end == text) {
            if (std::strncmp(text, "ref ", 4) != 0) return false;
            d = ReadDecimalReal(text + 4, &end);
            *out = d;
            if (end == text + 4) return false;
        }
        *out = d;
    }
    return !(g_StrictNumberText && *end != '\0');
}

bool String_ParseInt32(const char* text, int32_t* out)
{
    *out = 0;
    if (text == nullptr) return false;
    int base = BasePrefix(text);
    const char* start = base ? text + 2 : text;
    if (base == 0) base = 10;
    char* stop = nullptr;
    long long wide = std::strtoll(start, &stop, base);
    // The 32-bit conversion saturates where the 64-bit one would go further.
    if (wide > std::numeric_limits<int32_t>::max()) wide = std::numeric_limits<int32_t>::max();
    if (wide < std::numeric_limits<int32_t>::min()) wide = std::numeric_limits<int32_t>::min();
    uint32_t number = static_cast<uint32_t>(static_cast<int32_t>(wide));
    bool read = stop != start;
    const char* end = stop;
    if (ReadUnderscoreGroups(end, base, number)) read = true;
    *out = static_cast<int32_t>(number);
    return read && *end == '\0';
}

bool String_ParseInt64(const char* text, int64_t* out)
{
    *out = 0;
    if (text == nullptr) return false;
    int base = BasePrefix(text);
    const char* start = base ? text + 2 : text;
    if (base == 0) base = 10;
    char* stop = nullptr;
    uint64_t number = std::strtoull(start, &stop, base);
    bool read = stop != start;
    const char* end = stop;
    if (ReadUnderscoreGroups(end, base, number)) read = true;
    *out = static_cast<int64_t>(number);
    if (!read) return false;
    return !(g_StrictNumberText && *end != '\0');
}

bool RValue_ToBoolGeneral(const RValue* v)
{
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real > 0.5;
    case VALUE_STRING: {
        const char* text = RValue_TextOrNull(v);
        if (text == nullptr) return false;
        bool parsed = false;
        if (String_ParseBool(text, &parsed)) return parsed;
        Error_Raise("unable to convert string \"%s\" to bool", text);
        return false;
    }
    case VALUE_ARRAY:
        Error_Raise("bool argument is array");
        return false;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_INT32:
    case VALUE_REF:
        return RValue_Low32(v) > 0;
    case VALUE_INT64:
        return v->i64 > 0;
    case VALUE_UNSET:
        Error_Raise("bool argument is unset");
        return false;
    default:
        Error_Raise("bool argument incorrect type %d", static_cast<int>(kind));
        return false;
    }
}

int32_t RValue_ToInt32(const RValue* v)
{
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt32(v->real);
    case VALUE_STRING: {
        const char* text = RValue_TextOrNull(v);
        if (text == nullptr) return 0;
        int32_t number;
        if (!String_ParseInt32(text, &number)) Error_Raise("unable to convert string \"%s\" to integer", text);
        return number;
    }
    case VALUE_ARRAY:
        Error_Raise("I32 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return RValue_Low32(v);
    case VALUE_UNDEFINED:
        Error_Raise("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT:
        if (IsInstance(v)) return Object_InstanceId(v->obj);
        Error_Raise("I32 argument incorrect type %d", static_cast<int>(kind));
        return 0;
    case VALUE_UNSET:
        Error_Raise("I32 argument is unset");
        return 0;
    default:
        Error_Raise("I32 argument incorrect type %d", static_cast<int>(kind));
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v)
{
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt64(v->real);
    case VALUE_STRING: {
        const char* text = RValue_TextOrNull(v);
        if (text == nullptr) return 0;
        int64_t number;
        if (!String_ParseInt64(text, &number)) Error_Raise("unable to convert string \"%s\" to int64", text);
        return number;
    }
    case VALUE_ARRAY:
        Error_Raise("INT64 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return v->i64;
    case VALUE_UNDEFINED:
        Error_Raise("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT:
        if (IsInstance(v)) return Object_InstanceId(v->obj);
        Error_Raise("I64 argument incorrect type %d", static_cast<int>(kind));
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        return RValue_Low32(v);
    case VALUE_UNSET:
        Error_Raise("I64 argument is unset");
        return 0;
    default:
        Error_Raise("I64 argument incorrect type %d", static_cast<int>(kind));
        return 0;
    }
}

double RValue_ToRealGeneral(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_STRING: {
        const char* text = RValue_TextOrNull(v);
        if (text == nullptr) return 0.0;
        double number;
        if (!String_ParseNumber(text, &number)) Error_Raise("unable to convert string \"%s\" to number", text);
        return number;
    }
    case VALUE_OBJECT:
        if (IsInstance(v)) return Object_InstanceId(v->obj);
        Error_Raise("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    case VALUE_INT32:
    case VALUE_REF:
        return RValue_Low32(v);
    case VALUE_INT64:
        return static_cast<double>(v->i64);
    case VALUE_UNSET:
        Error_Raise("REAL argument is unset");
        return 0.0;
    default:
        Error_Raise("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    }
}
