// The script built-ins of the maths module: random numbers, rounding,
// elementary functions, statistics over argument lists, vector functions and
// the comparison epsilon. The arithmetic lives in data/maths/maths.h and the
// generator in data/maths/random.h; these functions only read arguments,
// raise the built-ins' errors and fill results.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the maths module's built-ins in their fixed order. The module
// also owns the type, method, array, conversion, string and weak-reference
// families; each registers through its own routine at its place here.
void Function_Math_Init();
// The two runs of maths rows inside that order: random numbers to lerp, and
// the vector functions to angle_difference.
void Function_Math_AddNumberRows();
void Function_Math_AddVectorRows();

// Random numbers
void F_Random(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomSetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomGetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Randomize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Rounding, powers, logarithms
void F_Abs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Round(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Floor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ceil(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Frac(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqrt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Exp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log10(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Power(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LogN(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Trigonometry
void F_Sin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Cos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Tan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DegToRad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RadToDeg(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Statistics, clamping, interpolation
void F_Min(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Max(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Mean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Median(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Choose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Clamp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Lerp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Vectors, epsilon, angles
void F_PointDistance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDirection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDistance3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProductNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct3DNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathSetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathGetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AngleDifference(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
