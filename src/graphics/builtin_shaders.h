// The built-in shader pairs of the draw batch (GLSL 330) and the vertex
// layouts of the built-in vertex formats. Matrices arrive in the engine's
// row-major storage unchanged; GLSL reads them as their transposes, so
// `M * v` in the shaders is the engine's row vector times M.
#pragma once

#include <cstdint>

enum BuiltinProgram : int32_t {
    BUILTIN_POS_COLOUR = 0,              // BuiltinVS_PosColour + BuiltinPS_Colour
    BUILTIN_POS_COLOUR_TEX = 1,          // BuiltinVS_PosColourTex + BuiltinPS_Textured
    BUILTIN_POS_NORM_COLOUR_TEX = 2,     // BuiltinVS_PosNormColourTex + BuiltinPS_Textured
    BUILTIN_POS_NORM_COLOUR_TEX_LIT = 3, // BuiltinVS_PosNormColourTexLit + BuiltinPS_Textured
    BUILTIN_PROGRAM_COUNT = 4,
};

enum BuiltinLayout : int32_t {
    LAYOUT_POS_NORM_COLOUR_TEX = 0,  // format 36
    LAYOUT_POS_COLOUR = 1,           // format 16
    LAYOUT_TEX_COLOUR_POS = 2,       // format 24
    BUILTIN_LAYOUT_COUNT = 3,
};

// Compiles the four programs and makes the three layouts on the current
// context; each failure is written to the debug console and leaves that
// object 0. False when any failed.
bool BuiltinShaders_Create();
void BuiltinShaders_Free();
uint32_t BuiltinShaders_Program(BuiltinProgram program);
uint32_t BuiltinShaders_Layout(BuiltinLayout layout);
