#include "runner/resource_builtins.h"

#include "assets/fonts/font_builtins.h"

void Function_Resource_Init()
{
    // font_set_cache_size, font_exists ... font_delete.
    Font_RegisterResourceBuiltins();
}
