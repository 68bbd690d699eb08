// The per-frame view update, run after the step and before the room is
// drawn: each visible view's camera follows its target (or runs its update
// script), then the port slots record where every view is drawn this frame,
// so that mouse positions read during the next frame map through them.
//
// Main thread only.
#pragma once

// With views enabled: updates the camera of each visible view (the current
// view index set to the view around the call), fills the port slots of
// views 0..7 (cleared for views not visible) and sets the port scale factors
// to the application-surface size over the bounding box of the visible
// ports. Without views enabled, or without a room, slots 0..7 are cleared
// and the factors are 1. Records whether the frame goes through the
// application surface.
void View_UpdateAll();
