// The audio rows of the engine's lifecycle table, lowest first.
#pragma once

#include "runtime/lifecycle.h"

SubsystemTable Audio_Subsystems();
