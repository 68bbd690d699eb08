#include "data/maths/maths.h"

#include <cmath>
#include <limits>
#include <vector>

#include "data/maths/random.h"
#include "runtime/builtin_args.h"

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// Real to 64-bit integer as the processor truncates: NaN and values outside
// the range give the most negative integer.
int64_t Truncate64(double d)
{
    if (!(d >= -kTwoTo63 && d < kTwoTo63)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Products within 0.0001 of a whole number are returned whole, so that
// lengthdir_x(1, 90) is 0 and lengthdir_y(2, 270) is exactly 2.
float SnapToWhole(float product)
{
    float whole = std::trunc(product);
    float fraction = product - whole;
    return std::fabs(fraction) < 0.0001f ? whole : product;
}

float DegreesToRadiansF(float degrees) { return degrees * MATH_PI_F / 180.0f; }

// Shared by Math_Max and Math_Min: better(candidate, best) picks the winner.
template <typename Better>
RValue* PickExtreme(RValue* result, int32_t count, RValue** values, Better better)
{
    RValue_InitReal(result, 0.0);
    if (count <= 0) return result;
    RValue_Copy(result, values[0]);
    double best = KVGR(values[0], 0);
    for (int32_t i = 1; i < count; ++i) {
        double candidate = KVGR(values[i], 0);
        if (better(candidate, best)) {
            best = candidate;
            RValue_Assign(result, values[i]);
        }
    }
    return result;
}

// a "after" b in the median's ordering: a NaN difference counts as greater.
bool SortsAfter(double a, double b) { return !(a - b <= 0.0); }

}  // namespace

// --- Direct-call routines ---

double Math_Abs(double x) { return std::fabs(x); }

double Math_Clamp(double x, double lo, double hi)
{
    double m = lo > x ? lo : x;
    return hi < m ? hi : m;
}

double Math_DegToRad(double x) { return x * MATH_PI / 180.0; }

double Math_Sign(double x)
{
    if (x > 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    return -1.0;  // negative or NaN
}

double Math_Random(double n) { return n * Random_Real(1.0); }

double Math_RandomRange(double a, double b)
{
    double lo = a;
    double span = b - a;
    if (!(b > a)) {
        lo = b;
        span = a - b;
    }
    return lo + span * Random_Real(1.0);
}

double Math_IRandom(int64_t n)
{
    double bound = n >= 0 ? static_cast<double>(n) + 1.0 : static_cast<double>(n) - 1.0;
    return static_cast<double>(Random_Int64Below(Truncate64(bound)));
}

double Math_IRandomRange(int64_t a, int64_t b) { return static_cast<double>(Math_IRandomRangeInt(a, b)); }

float Math_LengthDirX(float len, float dir) { return SnapToWhole(len * std::cos(DegreesToRadiansF(dir))); }

float Math_LengthDirY(float len, float dir) { return SnapToWhole(-len * std::sin(DegreesToRadiansF(dir))); }

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    float a = std::atan2(dy, dx) * 180.0f / MATH_PI_F;
    return a <= 0.0f ? -a : 360.0f - a;
}

RValue* Math_Max(RValue* result, int32_t count, RValue** values)
{
    return PickExtreme(result, count, values, [](double candidate, double best) { return candidate > best; });
}

RValue* Math_Min(RValue* result, int32_t count, RValue** values)
{
    return PickExtreme(result, count, values, [](double candidate, double best) { return candidate < best; });
}

RValue* Math_Choose(RValue* result, int32_t count, RValue** values)
{
    RValue_InitReal(result, 0.0);
    if (count <= 0) return result;
    uint32_t index = Random_IntBelow(count);
    if (index >= static_cast<uint32_t>(count)) index = static_cast<uint32_t>(count - 1);
    RValue_Copy(result, values[index]);
    return result;
}

// --- Shared routines ---

double Math_Round(double x)
{
    if (!std::isfinite(x)) return x;
    double r = std::floor(x);
    double half = x - r;
    if (half > 0.5 || (half == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    if (!(r >= -kTwoTo63 && r < kTwoTo63)) return 0.0;
    return static_cast<double>(static_cast<int64_t>(r));
}

double Math_Frac(double x) { return x - std::trunc(x); }

int64_t Math_IRandomInt(int64_t n)
{
    // Unsigned arithmetic: n + 1 of the largest integer wraps instead of
    // overflowing.
    uint64_t u = static_cast<uint64_t>(n);
    int64_t bound = static_cast<int64_t>(n >= 0 ? u + 1 : u - 1);
    return Random_Int64Below(bound);
}

int64_t Math_IRandomRangeInt(int64_t a, int64_t b)
{
    int64_t lo = a < b ? a : b;
    int64_t hi = a < b ? b : a;
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    // A span that covers every 64-bit integer wraps to 0: draw unreduced.
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + static_cast<uint64_t>(Random_Int64Below(
                                                                 static_cast<int64_t>(span))));
}

uint32_t Math_NextPowerOfTwo(uint32_t value)
{
    // Smear the highest set bit of value - 1 into every bit below it; the
    // wrap of 0 - 1 and of the all-ones result are what give 0 and 0.
    uint32_t v = value - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

float Math_PointDistance(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Math_DotProductNormalised(float x1, float y1, float x2, float y2)
{
    float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    return (x1 * x2 + y1 * y2) / lengths;
}

float Math_DotProductNormalised3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    return (x1 * x2 + y1 * y2 + z1 * z2) / lengths;
}

float Math_AngleDifference(float a, float b)
{
    return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

double Math_Median(double* values, int32_t count)
{
    if (count <= 0) return 0.0;
    // A bottom-up merge sort: it stays within bounds whatever the ordering
    // makes of NaNs, which a quicksort-style sort does not promise.
    constexpr int32_t kInline = 16;
    double inlineScratch[kInline];
    std::vector<double> heapScratch(count > kInline ? static_cast<size_t>(count) : 0);
    double* from = values;
    double* to = count > kInline ? heapScratch.data() : inlineScratch;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            int32_t mid = left + width < count ? left + width : count;
            int32_t right = left + 2 * width < count ? left + 2 * width : count;
            int32_t i = left, j = mid, k = left;
            while (i < mid && j < right) to[k++] = SortsAfter(from[i], from[j]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < right) to[k++] = from[j++];
        }
        double* swap = from;
        from = to;
        to = swap;
    }
    return from[count / 2];
}
