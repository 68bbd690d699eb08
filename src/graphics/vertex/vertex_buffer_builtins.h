// The vertex_* built-ins of script vertex buffers, with the checked and the
// unchecked (release-mode) forms of the writers and of the submit and
// freeze built-ins.
#pragma once

// Registers the 27 vertex-buffer built-ins and hands the switch their two
// forms.
void Function_VertexBuffer_Init();
