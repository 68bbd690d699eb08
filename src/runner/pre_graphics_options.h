// The settings that must be known before the graphics device starts, read
// from the options INI ("options.ini" beside the game data file), and the
// per-platform hook that receives the same file.
#pragma once

#include <cstdint>

class IniFile;

struct PreGraphicsOptions {
    // Set by the command line ("-multivb" or "-novb", "-manualvsync",
    // "-sleepmargin"); what it chose wins over the options file.
    bool commandLineVertexBufferMethod = false;
    bool commandLineManualVSync = false;
    bool commandLineSleepMargin = false;

    // The graphics device's vertex-buffer modes.
    bool firstVertexBufferMode = false;
    bool multiVertexBufferMode = false;
    // Manual vertical sync.
    bool manualVSync = false;
    // The frame loop's sleep margin in milliseconds.
    int32_t sleepMargin = 10;
};

// Loads a native library named by the options and calls one of its exports
// with a text; false when none of the files loads.
using PreGraphicsLibraryLoader = bool (*)(const char* files, const char* function, const char* argument);

// Reads the options from the INI (nothing happens without one):
// - every section (in name order) with the key "PreGraphicsInitFile" has the
//   library loader call "PreGraphicsInitialisation" of the first of its files
//   that loads, with the section's "PreGraphicsInitArg" (or the empty text);
// - "Windows"/"VertexBufferMethod": 0 first mode, 1 neither, 2 multi mode;
// - "Windows"/"AlternateSyncMethod": not 0 switches manual vertical sync on;
// - "Windows"/"SleepMargin": the sleep margin, negative values made 0.
// Numbers are read as atoi reads them; missing keys leave the options alone.
// Without a loader the library sections are skipped.
void Options_ReadPreGraphics(const IniFile* ini, PreGraphicsOptions* options, PreGraphicsLibraryLoader loader);

// Receives the options file too; this platform takes nothing from it.
void Options_PlatformHook(const IniFile* ini);
