// The logical pixels per inch of the first display.
#pragma once

// False (and both left alone) when no display is open or it does not say.
bool PlatformDisplay_GetDpi(float* horizontal, float* vertical);
