// The gpu_* built-ins: single render and sampler states, the GPU state
// stack, state maps, the scissor, the draw depth, sprite culling and the
// batch flushes. Registered by Function_GPU_Init.
#pragma once

// draw_texture_flush and draw_flush.
void GpuBuiltins_AddFlushRows();
// gpu_set_sprite_cull .. gpu_get_scissor, in registration order.
void GpuBuiltins_AddStateRows();
