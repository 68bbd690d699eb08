// Hands this library's decoders to the device textures below it: the size
// stated by an image's header when a texture is made from it, and the
// pixels when the texture is first set up.
#pragma once

void Images_InstallGraphicsSeams();
