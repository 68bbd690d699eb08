// The process entry of the engine: unpacks "@"-flattened files, finds the
// data file and runs the restart loop, each cycle parsing its command line,
// starting the engine and the game, running frames until the game ends (no
// frames with "-headless"), freeing everything and, when "-exit" named a
// data file, going round again with '-game "<file>"'.
#pragma once

#include <string>

// The whole process; returns the exit code.
int Runner_Main(int argc, char** argv);

// Moves every file of the folder whose name holds "@" to the path the name
// spells with "@" as the separator, creating the folders on the way. Names
// that spell an absolute path, climb with "..", or would land outside the
// folder are left where they are, with a log line. Hidden (dot) and
// read-only files, and anything that is not a regular file, are skipped.
void Runner_UnpackFlattenedFiles(const std::string& folder);

// Raises the process priority (unless "-normalprocesspriority"); each
// failure is printed and ignored.
void Runner_RaisePriority();

// One cycle of the restart loop; true when another cycle is due.
bool Runner_RunCycle();
// The end of every cycle: every subsystem's reset (runner/subsystems.h).
void Runner_ResetState();
