#include "data/subsystems.h"

#include "data/buffers/buffer_table.h"
#include "data/containers/ds_tables.h"
#include "data/files/file_builtins.h"
#include "data/files/file_handles.h"
#include "data/files/file_roots.h"
#include "data/files/temp_directory.h"
#include "data/methods/method_values.h"

SubsystemTable Data_Subsystems()
{
    return {
        {.name = "unbound methods", .free = &Method_ClearUnboundCache},
        {.name = "temporary directory", .init = &Runner_CreateTempDirectory, .free = &Runner_DeleteTempDirectory},
        // Asynchronous events may still hold maps, so the maps go after the
        // network's rows.
        {.name = "ds containers", .free = &Ds_FreeAll},
        {.name = "buffers", .free = &Buffer_DeleteAll},
        // Files a game left open are flushed and closed before its data goes.
        // The roots (the data file's folder, the working directory, the save
        // area) belong to the game just run; the next one sets its own.
        {.name = "files", .reset = &FileRoots_Reset, .free = &FileHandles_Shutdown},
    };
}
