#include "runtime/primitive_conversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "runtime/error.h"
#include "runtime/object_base.h"
#include "runtime/property_model.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"

namespace {

bool IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// --- Number text ---


// One code point of UTF-8 text and its length in bytes; a malformed byte
// stands for itself (it is no white space, so it ends a number).
uint32_t DecodeUtf8(const unsigned char* p, int* length)
{
    unsigned char c = p[0];
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0) {
        *length = 1;
        return 0xFFFD;
    }
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    *length = n;
    return cp;
}

const char* SkipSpace(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int length = 1;
        uint32_t cp = DecodeUtf8(p, &length);
        if (!Char_IsSpace(cp)) break;
        p += length;
    }
    return reinterpret_cast<const char*>(p);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The decimal real at the start of the text (sign, digits, fraction,
// exponent, or the library's infinity and NaN words). Hexadecimal floating
// text is not decimal: only its leading zero is read.
double ReadDecimal(const char* text, const char** end)
{
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        *end = p + 1;
        return *text == '-' ? -0.0 : 0.0;
    }
    char* stop = nullptr;
    locale_t locale = Text_NumericLocale();
    double d = locale ? strtod_l(text, &stop, locale) : std::strtod(text, &stop);
    *end = stop;
    return d;
}

// --- Text of numbers ---

void SetText(RValue* out, const char* text, size_t length)
{
    RValue_SetStringN(out, text, static_cast<uint32_t>(length));
}

void RealText(RValue* out, double d)
{
    if (std::isnan(d)) {
        RValue_SetString(out, "NaN");
    } else if (std::isinf(d)) {
        RValue_SetString(out, d < 0 ? "-Infinity" : "Infinity");
    } else if (d == 0.0) {
        RValue_SetString(out, "0");
    } else {
        char buffer[256];
        std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, d);
        SetText(out, buffer, static_cast<size_t>(r.ptr - buffer));
    }
}

void IntegerText(RValue* out, int64_t n)
{
    char buffer[32];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, n);
    SetText(out, buffer, static_cast<size_t>(r.ptr - buffer));
}

// The categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co above U+00A0 (Unicode 14).
struct CodeRange {
    uint32_t first;
    uint32_t last;
};
constexpr CodeRange kSpaceRanges[] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891}, {0x8E2, 0x8E2},
    {0x903, 0x903}, {0x93B, 0x93B}, {0x93E, 0x940}, {0x949, 0x94C}, {0x94E, 0x94F}, {0x982, 0x983}, {0x9BE, 0x9C0},
    {0x9C7, 0x9C8}, {0x9CB, 0x9CC}, {0x9D7, 0x9D7}, {0xA03, 0xA03}, {0xA3E, 0xA40}, {0xA83, 0xA83}, {0xABE, 0xAC0},
    {0xAC9, 0xAC9}, {0xACB, 0xACC}, {0xB02, 0xB03}, {0xB3E, 0xB3E}, {0xB40, 0xB40}, {0xB47, 0xB48}, {0xB4B, 0xB4C},
    {0xB57, 0xB57}, {0xBBE, 0xBBF}, {0xBC1, 0xBC2}, {0xBC6, 0xBC8}, {0xBCA, 0xBCC}, {0xBD7, 0xBD7}, {0xC01, 0xC03},
    {0xC41, 0xC44}, {0xC82, 0xC83}, {0xCBE, 0xCBE}, {0xCC0, 0xCC4}, {0xCC7, 0xCC8}, {0xCCA, 0xCCB}, {0xCD5, 0xCD6},
    {0xD02, 0xD03}, {0xD3E, 0xD40}, {0xD46, 0xD48}, {0xD4A, 0xD4C}, {0xD57, 0xD57}, {0xD82, 0xD83}, {0xDCF, 0xDD1},
    {0xDD8, 0xDDF}, {0xDF2, 0xDF3}, {0xF3E, 0xF3F}, {0xF7F, 0xF7F}, {0x102B, 0x102C}, {0x1031, 0x1031},
    {0x1038, 0x1038}, {0x103B, 0x103C}, {0x1056, 0x1057}, {0x1062, 0x1064}, {0x1067, 0x106D}, {0x1083, 0x1084},
    {0x1087, 0x108C}, {0x108F, 0x108F}, {0x109A, 0x109C}, {0x1680, 0x1680}, {0x1715, 0x1715}, {0x1734, 0x1734},
    {0x17B6, 0x17B6}, {0x17BE, 0x17C5}, {0x17C7, 0x17C8}, {0x180E, 0x180E}, {0x1923, 0x1926}, {0x1929, 0x192B},
    {0x1930, 0x1931}, {0x1933, 0x1938}, {0x1A19, 0x1A1A}, {0x1A55, 0x1A55}, {0x1A57, 0x1A57}, {0x1A61, 0x1A61},
    {0x1A63, 0x1A64}, {0x1A6D, 0x1A72}, {0x1B04, 0x1B04}, {0x1B35, 0x1B35}, {0x1B3B, 0x1B3B}, {0x1B3D, 0x1B41},
    {0x1B43, 0x1B44}, {0x1B82, 0x1B82}, {0x1BA1, 0x1BA1}, {0x1BA6, 0x1BA7}, {0x1BAA, 0x1BAA}, {0x1BE7, 0x1BE7},
    {0x1BEA, 0x1BEC}, {0x1BEE, 0x1BEE}, {0x1BF2, 0x1BF3}, {0x1C24, 0x1C2B}, {0x1C34, 0x1C35}, {0x1CE1, 0x1CE1},
    {0x1CF7, 0x1CF7}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000},
    {0x302E, 0x302F}, {0xA823, 0xA824}, {0xA827, 0xA827}, {0xA880, 0xA881}, {0xA8B4, 0xA8C3}, {0xA952, 0xA953},
    {0xA983, 0xA983}, {0xA9B4, 0xA9B5}, {0xA9BA, 0xA9BB}, {0xA9BE, 0xA9C0}, {0xAA2F, 0xAA30}, {0xAA33, 0xAA34},
    {0xAA4D, 0xAA4D}, {0xAA7B, 0xAA7B}, {0xAA7D, 0xAA7D}, {0xAAEB, 0xAAEB}, {0xAAEE, 0xAAEF}, {0xAAF5, 0xAAF5},
    {0xABE3, 0xABE4}, {0xABE6, 0xABE7}, {0xABE9, 0xABEA}, {0xABEC, 0xABEC}, {0xD800, 0xF8FF}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0x11000, 0x11000}, {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2},
    {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x1112C, 0x1112C}, {0x11145, 0x11146},
    {0x11182, 0x11182}, {0x111B3, 0x111B5}, {0x111BF, 0x111C0}, {0x111CE, 0x111CE}, {0x1122C, 0x1122E},
    {0x11232, 0x11233}, {0x11235, 0x11235}, {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F},
    {0x11341, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445}, {0x114B0, 0x114B2}, {0x114B9, 0x114B9},
    {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1}, {0x115B8, 0x115BB}, {0x115BE, 0x115BE},
    {0x11630, 0x11632}, {0x1163B, 0x1163C}, {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF},
    {0x116B6, 0x116B6}, {0x11720, 0x11721}, {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838},
    {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193D, 0x1193D}, {0x11940, 0x11940}, {0x11942, 0x11942},
    {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4}, {0x11A39, 0x11A39}, {0x11A57, 0x11A58},
    {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F}, {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1},
    {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},
    {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166},
    {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

bool InSpaceRanges(uint32_t c)
{
    size_t low = 0;
    size_t high = sizeof kSpaceRanges / sizeof kSpaceRanges[0];
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (c < kSpaceRanges[mid].first) high = mid;
        else if (c > kSpaceRanges[mid].last) low = mid + 1;
        else return true;
    }
    return false;
}

}  // namespace

locale_t Text_NumericLocale()
{
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// --- Character tests ---

bool Char_IsSpace(uint32_t c)
{
    if (c == 32 || (c >= 9 && c <= 13) || c == 160 || c == 0x2028) return true;
    if (c <= 160 || c >= 0x110000) return false;
    return InSpaceRanges(c);
}

bool Char_IsDigitOfBase(uint32_t c, int32_t base)
{
    static const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base <= 0 || c == 0 || c > 0x7F) return false;
    if (base > 36) base = 36;
    for (int32_t i = 0; i < base; ++i)
        if (kLower[i] == static_cast<char>(c) || kUpper[i] == static_cast<char>(c)) return true;
    return false;
}

bool Real_IsNaNOrInfinite(double real)
{
    uint64_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

bool Object_IsMethod(const KVObjectBase* object) { return object != nullptr && object->Kind() == OBJECT_KIND_METHOD; }

bool JS_IsCallable(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT) return Object_IsMethod(value->obj);
    if (IsPrimitiveKind(kind) || kind == VALUE_UNSET) return false;
    Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

namespace {

// "true" and "false" are matched with ASCII case ignored, whatever locale
// the process runs in.
bool EqualsIgnoringAsciiCase(const char* text, const char* word)
{
    for (; *text != '\0' && *word != '\0'; ++text, ++word) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return *text == *word;
}

}  // namespace

bool String_ParseBool(const char* text, bool* out)
{
    if (text == nullptr) return false;
    double number = 0.0;
    if (String_ParseNumber(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, "true")) {
        *out = true;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, "false")) {
        *out = false;
        return true;
    }
    return false;
}

// --- Numbers ---

void String_ToNumber(RValue* out, const char* text, bool keepInt64)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* p = SkipSpace(text != nullptr ? text : "");
    if (*p == '\0') {
        RValue_SetReal(out, 0.0);
        return;
    }
    const char* end = p;
    double real = nan;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        end = p + 2;
        uint64_t number = 0;
        while (Char_IsDigitOfBase(static_cast<unsigned char>(*end), 16))
            number = number * 16 + static_cast<uint64_t>(HexDigit(*end++));
        if (end == p + 2 || *SkipSpace(end) != '\0') {
            RValue_SetReal(out, nan);
            return;
        }
        auto value = static_cast<int64_t>(number);
        if (keepInt64 || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            RValue_SetInt64(out, value);
        else RValue_SetReal(out, static_cast<double>(value));
        return;
    }
    if (std::strncmp(p, "+Infinity", 9) == 0) {
        real = HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        real = -HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        real = HUGE_VAL;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        real = ReadDecimal(p, &end);
    }
    // Only white space may follow the number; nothing read counts as text.
    if (end == p || *SkipSpace(end) != '\0') real = nan;
    RValue_SetReal(out, real);
}

int32_t RValue_StringToNumber(RValue* out, const RValue* value, bool keepInt64)
{
    const RValue v = *value;  // out may be the value itself
    switch (RValue_Kind(&v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_SetReal(out, v.real);
        return CONVERT_OK;
    case VALUE_INT32:
    case VALUE_REF:
        RValue_SetReal(out, static_cast<double>(RValue_Low32(&v)));
        return CONVERT_OK;
    case VALUE_INT64:
        RValue_SetReal(out, static_cast<double>(v.i64));
        return CONVERT_OK;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
        RValue_SetReal(out, 0.0);
        return CONVERT_OK;
    case VALUE_STRING: {
        ScopedValue number;
        String_ToNumber(&number.value, v.str != nullptr ? v.str->text : nullptr, keepInt64);
        RValue_Assign(out, &number.value);
        return CONVERT_OK;
    }
    case VALUE_OBJECT: {
        if (v.obj != nullptr && v.obj->Kind() == OBJECT_KIND_INSTANCE) {
            RValue_SetReal(out, static_cast<double>(Object_InstanceId(v.obj)));
            return CONVERT_OK;
        }
        ScopedValue primitive;
        int32_t status = F_JS_ToPrimitive(&primitive.value, &v, HINT_NUMBER);
        if (status != CONVERT_OK) return status;
        return RValue_StringToNumber(out, &primitive.value, keepInt64);
    }
    default:
        return CONVERT_OK;
    }
}

// --- Strings ---

int32_t RValue_ToStringValue(RValue* out, const RValue* value)
{
    // A counted copy aside: out may be the value itself.
    ScopedValue source;
    RValue_CopyRef(&source.value, value);
    const RValue* v = &source.value;
    RValue_Release(out);
    RValue_InitUnset(out);
    switch (RValue_Kind(v)) {
    case VALUE_REAL: RealText(out, v->real); break;
    case VALUE_INT32: IntegerText(out, v->i32); break;
    case VALUE_REF: IntegerText(out, RValue_Low32(v)); break;
    // Exact, where a real would round integers above 2^53.
    case VALUE_INT64: IntegerText(out, v->i64); break;
    case VALUE_STRING: RValue_Assign(out, v); break;
    case VALUE_UNDEFINED: RValue_SetString(out, "undefined"); break;
    case VALUE_NULL: RValue_SetString(out, "null"); break;
    case VALUE_BOOL: RValue_SetString(out, v->real != 0.0 ? "true" : "false"); break;
    case VALUE_OBJECT: {
        ScopedValue primitive;
        int32_t status = F_JS_ToPrimitive(&primitive.value, v, HINT_STRING);
        if (status != CONVERT_OK) return status;
        return RValue_ToStringValue(out, &primitive.value);
    }
    default: RValue_SetString(out, "[[unknown]]"); break;
    }
    return CONVERT_OK;
}

// --- Primitives ---

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint)
{
    uint32_t kind = RValue_Kind(value);
    if (IsPrimitiveKind(kind)) {
        RValue_Assign(out, value);
        return CONVERT_OK;
    }
    if (kind == VALUE_OBJECT) {
        if (value->obj == nullptr) {
            // A null object stands for null.
            RValue_Release(out);
            out->ptr = nullptr;
            out->flags = 0;
            out->kind = VALUE_NULL;
            return CONVERT_OK;
        }
        return Object_DefaultValue(value->obj, out, hint);
    }
    Error_Raise("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return CONVERT_FAILED;
}

int32_t Object_DefaultValue(KVObjectBase* object, RValue* out, int32_t hint)
{
    if (object == nullptr) return CONVERT_FAILED;
    bool numberHint = hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64;
    bool stringFirst = hint == HINT_STRING || (Object_HasClassName(object, "Date") && !numberHint);
    const char* const stringOrder[] = {"toString", "valueOf"};
    const char* const valueOrder[] = {"valueOf"};
    const char* const* names = stringFirst ? stringOrder : valueOrder;
    size_t nameCount = stringFirst ? 2 : 1;
    for (size_t i = 0; i < nameCount; ++i) {
        ScopedValue member;
        Object_GetOwnProperty(object, &member.value, names[i]);
        if (RValue_Kind(&member.value) == VALUE_UNSET && object->m_prototype != nullptr)
            Object_GetProperty(object->m_prototype, &member.value, names[i]);
        if (Property_IsAccessorMember(&member.value)) {
            ScopedValue read;
            Accessor_Get(object, &read.value, &member.value);
            RValue_Assign(&member.value, &read.value);
        }
        uint32_t kind = RValue_Kind(&member.value);
        if (kind == VALUE_OBJECT) {
            if (!Object_IsMethod(member.value.obj)) continue;
            auto* method = static_cast<CScriptRef*>(member.value.obj);
            KVObjectBase* self = Method_BoundSelf(method);
            if (self == nullptr) self = object;
            ScopedValue result;
            if (Method_Invoke(self, object, &result.value, method, 0, nullptr) == CONVERT_EXCEPTION)
                return CONVERT_EXCEPTION;
            if (IsPrimitiveKind(RValue_Kind(&result.value))) {
                RValue_Assign(out, &result.value);
                return CONVERT_OK;
            }
            continue;
        }
        if (IsPrimitiveKind(kind) || kind == VALUE_UNSET) continue;
        Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    }
    RValue_SetReal(out, std::numeric_limits<double>::quiet_NaN());
    return CONVERT_OK;
}
