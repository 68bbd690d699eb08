// The built-in instance variables as the running game has them: the rows that
// read engine state above the runtime (async_load, delta_time) are given
// their sources, and the rows are handed to the built-in variable table for
// every start-up cycle to register first.
#pragma once

// Called once at start-up, before Variable_BuiltIn_Init.
void Runner_InstallInstanceVariables();
// Takes them out again: Variable_BuiltIn_Init registers no instance rows.
void Runner_RemoveInstanceVariables();
