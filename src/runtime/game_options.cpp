#include "runtime/game_options.h"

namespace {
bool s_legacyCollision = false;
}  // namespace

bool GameOption_LegacyCollision() { return s_legacyCollision; }
void GameOption_SetLegacyCollision(bool on) { s_legacyCollision = on; }
