// The resource module's built-ins, registered in their fixed order: each
// asset kind's rows come from the folder that keeps that kind.
#pragma once

void Function_Resource_Init();
