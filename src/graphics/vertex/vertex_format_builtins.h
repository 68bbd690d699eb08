// The vertex_format_* built-ins.
#pragma once

// Registers the 13 vertex-format built-ins.
void Function_VertexFormat_Init();
