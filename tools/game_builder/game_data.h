// Builds the game's data file from the game's asset lists and its
// compiled-script table. Every code index written is the row the function has
// in the table, found by name: nothing here is numbered by hand.
//
// The checks fail the build naming the fault: an event, placement or script
// asset whose function has no row (unless it is declared as not yet written);
// a row of object, room or script-asset code that nothing attaches; an index
// or a name used twice in one kind of asset.
#pragma once

#include <string>
#include <vector>

#include "datafile_writer.h"
#include "game/assets/game_assets.h"

struct CompiledCodeDescriptor;

namespace game {

struct BuildReport {
    std::vector<std::string> errors;
    // Functions declared by the lists but not written yet: code -1, runs
    // nothing.
    std::vector<std::string> notYetWritten;
};

// Fills the writer from the lists and the registered table `code` (the
// rows bsl::RegisterGame made). False when a check failed; the report says
// which.
bool GameData_Build(const CompiledCodeDescriptor& code, brennik::datafile::DataFileWriter* writer,
                    BuildReport* report);

// The list checks that need no table: one index and one name per object,
// room and script asset, and objects, parents, collisions and placements that
// name objects the list has. Errors go to the report.
void GameData_CheckLists(const std::vector<ObjectAsset>& objects, const std::vector<RoomAsset>& rooms,
                         const std::vector<ScriptAsset>& scripts, BuildReport* report);

// The report as text lines: the errors, then the "not yet written" list.
std::string GameData_ReportText(const BuildReport& report);

}  // namespace game
