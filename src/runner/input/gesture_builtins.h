// The gesture_* built-ins: a setter and a getter for each recogniser
// threshold. Registered in the interaction module's slot, after its own rows.
#pragma once

void Function_Gesture_Init();
