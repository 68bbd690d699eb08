// The pause event: the window's deactivation registers one, and the next
// game frame makes it active for exactly that frame (os_is_paused reads it).
#pragma once

// Registers a pause event for the next game frame.
void PauseEvent_Raise();
// Once per game frame, after the input update: a registered pause event
// becomes active for this frame; an active one from the last frame ends.
void PauseEvent_Update();
// Whether a pause event is active in this frame.
bool PauseEvent_IsActive();
// Forgets both flags (a new game).
void PauseEvent_Reset();
