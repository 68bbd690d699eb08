// The script built-ins of fonts and text: the resource module's font rows
// (font_add, font_add_sprite, font_delete, the getters) and the graphics
// module's text drawing, measuring and SDF rows. They read and check their
// arguments and call the font table and the text module.
#pragma once

void Font_RegisterResourceBuiltins();
void Font_RegisterGraphicsBuiltins();
