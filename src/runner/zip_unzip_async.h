// zip_unzip_async: an archive is loaded into a buffer asynchronously, its
// entries are read out on a job worker into buffers of their own, those are
// saved asynchronously from the main thread, and the script receives one
// save/load event (72) with the returned id and status 0, or -1 when the
// archive could not be loaded or read or any file could not be written.
// Every file stays inside the destination folder, as with zip_unzip.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

// Starts the unzip; the id of the archive's load request, -1 (after raising
// the group message) while a buffer group is open.
int32_t Zip_UnzipAsync(const char* archive, const char* destination);

// How the unzip's jobs run: the extraction on a worker, the saves on the main
// thread. Both default to the process's job manager; true when queued.
using ZipJobSubmitter = bool (*)(void (*job)(void* data), void* data);
void ZipAsync_SetJobSubmitters(ZipJobSubmitter worker, ZipJobSubmitter mainThread);

// The end of a game: waits for extractions running on workers, then drops
// every unfinished unzip with its buffers; jobs still queued for them find
// nothing to do.
void ZipAsync_FreeAll();
// Unzips not yet reported.
int32_t ZipAsync_LiveCount();

void F_ZipUnzipAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registers zip_unzip_async behind the file built-ins (after zip_unzip).
void Function_ZipAsync_Init();
