// The timeline built-ins of the resource module (timeline_exists ...
// timeline_max_moment): argument reading and registration over the
// timeline table.
#pragma once

// Registers, in the resource module's order: timeline_exists,
// timeline_get_name, timeline_add, timeline_delete, timeline_moment_clear,
// timeline_clear, timeline_moment_add_script, timeline_size,
// timeline_max_moment.
void TimeLine_RegisterResourceBuiltins();
