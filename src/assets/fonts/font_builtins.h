// The script built-ins of fonts and text: the resource module's font rows
// (font_add, font_add_sprite, font_delete, the getters) and the graphics
// module's text drawing, measuring, text state, font information and SDF rows. They read and check their
// arguments and call the font table and the text module.
#pragma once

void Font_RegisterResourceBuiltins();
// The graphics module's rows, block by block in the module's order: the font
// information and SDF rows, the text state (font and alignments), and text
// drawing and measuring.
void Font_AddInfoRows();
void Text_AddStateRows();
void Text_AddDrawRows();
// All three blocks (the module's registration places them one by one).
void Font_RegisterGraphicsBuiltins();
