// The executable: the game's compiled-script table, then the engine's entry
// routine.
#include "runner/entry.h"
#include "runtime/script_api.h"

int main(int argc, char** argv)
{
    bsl::RegisterGame();
    return Runner_Main(argc, argv);
}
