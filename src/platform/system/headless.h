// The headless form of the platform: no display, no sound card, nobody to
// answer a dialog. Start-up chooses it once ("-headless"); every layer that
// has a headless form (the window, the display list, the error dialog) takes
// that form from here when it opens, so the engine above never asks.
#pragma once

void Platform_SelectHeadless(bool headless);
bool Platform_HeadlessSelected();
