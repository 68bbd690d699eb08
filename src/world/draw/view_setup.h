// 2D views on cameras: the view a pass or a surface is drawn through is set
// on a camera (the active one, or the engine's surface camera), served from
// a small cache of built orthographic cameras when the same rectangle comes
// back. Also the camera side of the surface stack.
//
// Main thread only.
#pragma once

#include <cstdint>

class CCamera;

// Sets the view (x, y, width, height, angle in degrees) on the camera and
// applies it; nothing without a camera.
void Camera_SetView2D(float x, float y, float width, float height, float angle, CCamera* camera);
// The surface camera made active with that view; returns the camera that
// was active before.
CCamera* GR_SetSurfaceView(float x, float y, float width, float height, float angle);
// The engine's surface camera (made when missing).
CCamera* Camera_SurfaceCamera();
// Whether the last Camera_SetView2D was served from the cache (tests).
bool Camera_LastViewFromCache();
// The last 2D view set on a perspective camera.
void Camera_GetLastView2D(float out[5]);

// Installs the surface stack's camera hooks; the GUI view setter is the
// runner's (null: none).
void ViewSetup_InstallSurfaceHooks(void (*setGuiView)());
// The cache forgotten (a new game, tests).
void ViewSetup_ResetState();
