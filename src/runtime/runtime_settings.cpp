#include "runtime/runtime_settings.h"

double g_CompareEpsilon = 0.00001;
bool g_ArrayCopyOnWrite = true;
bool g_StrictNumberText = true;
int64_t g_CurrentOwnerToken = 0;
bool g_GameSpeedFixedStep = true;

void Runtime_SetEpsilon(double epsilon)
{
    if (!(epsilon >= 0.0 && epsilon < 1.0)) return;
    g_CompareEpsilon = epsilon == 0.0 ? 0.00000000001 : epsilon;
}

double Runtime_GetEpsilon() { return g_CompareEpsilon; }

void Runtime_ApplyOptionFlags(uint64_t optionFlags)
{
    g_ArrayCopyOnWrite = (optionFlags >> 29) & 1;
    g_StrictNumberText = !((optionFlags >> 31) & 1);
}
