// Reading a stored room's layer list from the data file.
#pragma once

#include <cstdint>

#include "runner/data_file_view.h"

class CRoom;

// Builds the stored room's layers and elements from the layer list at
// `list` (0: none). A damaged list, record or tile stream fails the view
// (the chunk's load error).
void Layer_LoadRoomLayers(const DataFileView& view, CRoom* room, uint32_t list);
