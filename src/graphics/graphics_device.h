// The graphics device as the rest of the engine sees it: the display device
// (display_device.h), presentation and display resets (presentation.h), and
// the frame bracket with the viewport (frame_setup.h).
#pragma once

#include "graphics/display_device.h"
#include "graphics/frame_setup.h"
#include "graphics/presentation.h"
