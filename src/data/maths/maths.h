// The engine's maths routines. The maths built-ins compute through these, and
// compiled scripts call the Math_* routines of the direct-call table without
// going through the built-in table at all: they take plain numbers (or a
// counted list of value pointers) and touch no script value unless they fill
// a result. Their signatures are bound by compiled code; keep them as they are.
//
// Angles are degrees, counter-clockwise on screen with y growing downwards.
// The vector routines compute in single precision on purpose.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

// pi in the two precisions the degree conversions use.
constexpr double MATH_PI = 3.141592653589793;
constexpr float MATH_PI_F = 3.1415927f;

// --- Direct-call routines of compiled code ---

double Math_Abs(double x);
// m = lo when lo > x else x; then hi when hi < m else m (NaN x gives NaN).
double Math_Clamp(double x, double lo, double hi);
double Math_DegToRad(double x);
// 1, 0 or -1; NaN gives -1.
double Math_Sign(double x);
// n x a random real in [0, 1).
double Math_Random(double n);
// A real in [smaller, larger).
double Math_RandomRange(double a, double b);
// An integer in [0, n] or [n, 0] (n + 1 or n - 1 taken in double precision).
double Math_IRandom(int64_t n);
// An integer in [smaller, larger].
double Math_IRandomRange(int64_t a, int64_t b);
// len x cos(dir) and -len x sin(dir), snapped to the integral part when the
// fractional part is below 0.0001 in magnitude.
float Math_LengthDirX(float len, float dir);
float Math_LengthDirY(float len, float dir);
// Degrees in [0, 360); 0 for equal points, 270 straight down the screen.
float Math_PointDirection(float x1, float y1, float x2, float y2);
// The result is first set to the real 0 without releasing what it held (the
// caller passes a fresh slot); then filled with a counted copy of the winning
// value: the largest (smallest) by real value, the earliest on ties, or a
// random one for Math_Choose.
RValue* Math_Max(RValue* result, int32_t count, RValue** values);
RValue* Math_Min(RValue* result, int32_t count, RValue** values);
RValue* Math_Choose(RValue* result, int32_t count, RValue** values);

// --- Routines the built-ins share ---

// Round half to even through a 64-bit integer: infinities and NaN unchanged,
// magnitudes beyond 2^63 give 0, never negative zero.
double Math_Round(double x);
// x less its integral part toward zero: frac(-1.25) = -0.25.
double Math_Frac(double x);
// Random_Int64Below(n + 1) for n >= 0, (n - 1) for n < 0, in integer arithmetic.
int64_t Math_IRandomInt(int64_t n);
int64_t Math_IRandomRangeInt(int64_t a, int64_t b);
// The smallest power of two not below the value; 0 gives 0, and values above
// 2^31 (no such power in 32 bits) give 0.
uint32_t Math_NextPowerOfTwo(uint32_t value);
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
float Math_DotProductNormalised(float x1, float y1, float x2, float y2);
float Math_DotProductNormalised3D(float x1, float y1, float z1, float x2, float y2, float z2);
// fmod(fmod(a - b, 360) + 540, 360) - 180, in [-180, 180).
float Math_AngleDifference(float a, float b);
// The upper median: the element at count / 2 of the values sorted ascending
// (a NaN difference counts as greater); 0 for no values. The given values
// are used as scratch and left in no particular order.
double Math_Median(double* values, int32_t count);
