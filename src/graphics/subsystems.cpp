#include "graphics/subsystems.h"

#include "graphics/graphics_device.h"

SubsystemTable Graphics_Subsystems() { return {GraphicsDevice_Subsystem()}; }
