// The graphics rows of the engine's lifecycle table, lowest first.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable Graphics_Subsystems();
