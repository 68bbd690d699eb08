// The engine alone, with no game code registered: the process tests start it
// on the small fixture files, which a build with the game's compiled code
// would refuse as files of another build.
#include "runner/entry.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
