// The device textures' places in the display's life: what they make when a
// device (or a new back-buffer size) arrives, what they release before it
// goes, and what the frame set-up binds at each frame begin.
#pragma once

// Fills the display's and the frame set-up's hooks with the texture side's
// operations. The page-table operations (the white page, emptying the table,
// releasing every page's device objects) come from above through the seams.
void DeviceTextures_InstallDisplayHooks();
