// The object ("OBJT") and room ("ROOM") chunks: object definitions with their
// event handlers, completed by parent linking, then the stored rooms with
// their views and placed instances. A malformed entry ends the load with a
// load error naming the chunk and the field.
#pragma once

#include "runner/name_binding.h"

class CCode;

// Reads every object entry, links parents and adds the internal object.
bool Object_Load(const ChunkSpan& chunk);
// The compiled code of an event record (its action list's first action);
// null when it has none. Object events and timeline moments share it.
CCode* World_EventCode(const ChunkSpan& chunk, uint32_t entry);
// Reads every room entry into a stored room; a zero entry offset leaves the
// index empty.
bool Room_Load(const ChunkSpan& chunk);
// Forgets the loaded objects and rooms (a new load, the end of the game).
void World_FreeLoaded();
