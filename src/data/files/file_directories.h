// Folder helpers that the file sandbox needs of the platform layer.
#pragma once

// Creates the folder and its missing parents; true when the folder exists
// afterwards. A failure writes "Error creating directory %s (error code %u)\n"
// to the error console.
bool Directory_CreateTree(const char* path);
// True when the path names an existing folder.
bool Directory_ExistsUtf8(const char* path);
