// The GPU module's built-in registration: the matrix, matrix-stack and light
// rows, in the module's table order.
#pragma once

void Function_GPU_Init();
