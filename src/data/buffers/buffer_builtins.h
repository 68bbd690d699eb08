// The script-facing buffer built-ins: argument checks with their messages,
// results, and the registration routine. The buffers and the table hold all
// state; these functions only read arguments and call them.
#pragma once

#include "runtime/builtin_signature.h"

// Creates the buffer locks, then registers the buffer built-ins.
void Buffer_InitLocks();

void F_BufferCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferPeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferPoke(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferTell(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetUsedSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSetUsedSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetAlignment(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetAddress(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSizeof(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferResize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferFill(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCopyStride(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSaveExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadPartial(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferMD5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSHA1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCRC32(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferBase64Encode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferBase64Decode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferBase64DecodeExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCompress(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferDecompress(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetSurfaceDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSetSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSetSurfaceDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCreateFromVertexBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCreateFromVertexBufferExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCopyFromVertexBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
