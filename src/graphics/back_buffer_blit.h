// The last drawing of a frame: the window-sized colour target, into which
// the whole frame was drawn, copied onto the back buffer as one textured
// strip, with every state it touches put back afterwards.
#pragma once

void GR_D3D_DrawBackBufferBlit();
