// The text form of the six ds_* containers: the uppercase hexadecimal text
// of a little-endian stream that starts with a version (the container kind
// times 100 plus the stream generation), then the container's header fields,
// then its values (byte_stream.h).
//
//   ds_stack    103: count, values bottom first
//   ds_queue    203: tail, head, slot count, every slot from 0
//   ds_list     303: count, values from index 0
//   ds_map      403: entry count, key and value of each entry in iteration order
//   ds_priority 503: count, the priorities, then the values
//   ds_grid     603: width, height, cells column by column
//
// Writers always produce the current generation (3). Readers take all three
// generations, and for every kind but the map a legacy flag that reads each
// value as a string; the map reader also takes the old textual map form
// ("t:KEY:VALUE,..."). A reader that does not recognise the version, or that
// finds the stream corrupt, returns false and leaves the container as it was
// (the map reader has cleared its map by then). A text cut short reads as
// trailing zeros.
//
// The map and list functions expect "DsMutex" to be held by the caller.
#pragma once

#include <cstdint>

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

constexpr int32_t DS_STREAM_VERSION_STACK = 103;
constexpr int32_t DS_STREAM_VERSION_QUEUE = 203;
constexpr int32_t DS_STREAM_VERSION_LIST = 303;
constexpr int32_t DS_STREAM_VERSION_MAP = 403;
constexpr int32_t DS_STREAM_VERSION_PRIORITY = 503;
constexpr int32_t DS_STREAM_VERSION_GRID = 603;

// Each writer answers a new memory-manager text that the caller frees.
char* DsText_WriteStack(const CDS_Stack* stack);
char* DsText_WriteQueue(const CDS_Queue* queue);
char* DsText_WriteList(const CDS_List* list);
char* DsText_WriteMap(const CDS_Map* map);
char* DsText_WritePriority(const CDS_Priority* priority);
char* DsText_WriteGrid(const CDS_Grid* grid);

bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy);
bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy);
bool DsText_ReadList(CDS_List* list, const char* text, bool legacy);
// Clears the map first, always; false for a missing text, a text shorter than
// two characters, or a stream of another kind.
bool DsText_ReadMap(CDS_Map* map, const char* text);
bool DsText_ReadPriority(CDS_Priority* priority, const char* text, bool legacy);
bool DsText_ReadGrid(CDS_Grid* grid, const char* text, bool legacy);

// Decodes uppercase hex pairs from the cursor up to the next ":", "," or NUL
// into a new NUL-terminated memory-manager block (the caller frees it) and
// moves the cursor to that character.
char* DsText_ReadHexString(const char** cursor);
