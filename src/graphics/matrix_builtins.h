// The script built-ins of the drawing matrices and the matrix stack:
// argument reading with their error texts; the matrices live in matrices.h.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_MatrixGet);
BUILTIN(F_MatrixSet);
BUILTIN(F_MatrixBuildIdentity);
BUILTIN(F_MatrixBuild);
BUILTIN(F_MatrixBuildLookAt);
BUILTIN(F_MatrixBuildProjectionOrtho);
BUILTIN(F_MatrixBuildProjectionPerspective);
BUILTIN(F_MatrixBuildProjectionPerspectiveFov);
BUILTIN(F_MatrixMultiply);
BUILTIN(F_MatrixTransformVertex);
BUILTIN(F_MatrixInverse);
BUILTIN(F_MatrixStackPush);
BUILTIN(F_MatrixStackPop);
BUILTIN(F_MatrixStackSet);
BUILTIN(F_MatrixStackClear);
BUILTIN(F_MatrixStackTop);
BUILTIN(F_MatrixStackIsEmpty);
