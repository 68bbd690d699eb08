#include "runner/window/load_game_dialog.h"

#include <string>
#include <vector>

#include "platform/system/process.h"
#include "runtime/rvalue.h"

namespace {

constexpr size_t kMaxPath = 2048;

// Runs the dialog program (an argument list, no shell) and gives what it
// prints; false when it cannot run or the user cancelled.
bool RunDialog(std::string* chosen)
{
    const std::vector<std::string> arguments = {"zenity", "--file-selection", "--file-filter=All Files (*.*) | *"};
    bool finished = Platform_RunAndRead(arguments, kMaxPath, chosen);
    while (!chosen->empty() && (chosen->back() == '\n' || chosen->back() == '\r')) chosen->pop_back();
    return finished && !chosen->empty() && chosen->size() < kMaxPath;
}

}  // namespace

char* LoadGame_ShowDialog()
{
    if (!Platform_HasDisplay()) return nullptr;
    std::string chosen;
    if (!RunDialog(&chosen)) return nullptr;
    return String_Duplicate(chosen.c_str());
}
