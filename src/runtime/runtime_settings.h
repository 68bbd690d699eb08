// Process-wide settings of the script runtime. The data file's option flags set
// the two switches while it is read; the maths built-ins set the epsilon.
#pragma once

#include <cstdint>

// Epsilon of every value comparison; 0.00001 at start.
extern double g_CompareEpsilon;
// Copy-on-write of arrays (option flags bit 29); on before the options are read.
extern bool g_ArrayCopyOnWrite;
// Strict number text (on unless option flags bit 31); on before the options are read.
extern bool g_StrictNumberText;
// Owner token of the code that may write arrays in place; 0 = none.
extern int64_t g_CurrentOwnerToken;
// The game speed clock's fixed-step flag: set by timing methods 0, 1 and 3,
// cleared by 2. The collector's frame budget reads it.
extern bool g_GameSpeedFixedStep;

// The rule of math_set_epsilon: 0 <= x < 1 is taken, 0 becoming 1e-11; other
// values are ignored.
void Runtime_SetEpsilon(double epsilon);
double Runtime_GetEpsilon();

// Applies the two switches carried by the data file's 64-bit option flags.
void Runtime_ApplyOptionFlags(uint64_t optionFlags);
