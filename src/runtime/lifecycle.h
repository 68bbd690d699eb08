// The engine's lifecycle: one ordered table of subsystems, each with what it
// does at start-up, between the games of the restart loop ("-exit") and at
// shut-down. Start-up, relaunch and shut-down run the table and nothing else,
// so a subsystem that forgets a step forgets it in every path alike, and a
// new subsystem adds one row beside its state instead of a line in three
// hand-written lists.
//
// Each folder returns its own rows (declared in its `subsystems.h`); the
// runner composes them bottom-up, so a subsystem starts after those it stands
// on and is freed before them.
#pragma once

#include <vector>

struct Subsystem {
    const char* name;
    // Hooks, resolvers and registration routines the subsystem hands to the
    // layers below it. Every row installs before any row initialises, so an
    // init may already call through any seam.
    void (*install)() = nullptr;
    // The state a start-up makes.
    void (*init)() = nullptr;
    // Puts back what a game changed, so the next game of the restart loop
    // starts from the state the first one started from. Runs once at the end
    // of every cycle, after the free.
    void (*reset)() = nullptr;
    // Releases what the subsystem holds at the end of a game.
    void (*free)() = nullptr;
};

using SubsystemTable = std::vector<Subsystem>;

// Every install in table order, then every init in table order.
void Lifecycle_Start(const SubsystemTable& table);
// Every reset in table order.
void Lifecycle_Reset(const SubsystemTable& table);
// Every free in reverse table order.
void Lifecycle_Free(const SubsystemTable& table);
