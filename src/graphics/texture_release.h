// The notice a device texture's owner gives right before freeing it, so that
// nothing that keeps texture references (the render-state manager's stages
// and state stack first, then any listener) is left pointing at it.
#pragma once

struct D3DTexture;

using TextureReleaseListener = void (*)(const D3DTexture* texture);

// Adds a listener (once; null is refused); false when the table is full.
bool GR_Texture_AddReleaseListener(TextureReleaseListener listener);
void GR_Texture_RemoveReleaseListener(TextureReleaseListener listener);
// Called by the texture code before it frees a device texture.
void GR_Texture_NotifyRelease(const D3DTexture* texture);
