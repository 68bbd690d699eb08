// The script face of shader assets: selecting shaders, finding and setting
// uniforms, texture stages and texel sizes.
#pragma once

void Function_Shader_Init();
