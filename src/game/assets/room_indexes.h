// The room assets' indexes. Rooms 0-25 stand where the game's data puts
// them; 22 and 25 are the two the server also names and must match it
// (rm_location_volcano_infernal_demons and rm_swamp_lizards). The game compares
// rm_store and rm_blacksmith by name only; they follow from 26 on.
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t rm_boss_lava = 0;
inline constexpr int32_t rm_loading = 1;
inline constexpr int32_t rm_location_1_beach_crabs = 2;
inline constexpr int32_t rm_location_1_beach_squids = 3;
inline constexpr int32_t rm_location_1_fortress_hallways = 4;
inline constexpr int32_t rm_location_1_fortress_secret_room = 5;
inline constexpr int32_t rm_location_1_fortress = 6;
inline constexpr int32_t rm_location_1_mining_cave_1 = 7;
inline constexpr int32_t rm_location_1_rats_2 = 8;
inline constexpr int32_t rm_location_1_rats = 9;
inline constexpr int32_t rm_location_1_worms = 10;
inline constexpr int32_t rm_location_1 = 11;
inline constexpr int32_t rm_location_2_forest_2_1 = 12;
inline constexpr int32_t rm_location_2_forest_2 = 13;
inline constexpr int32_t rm_location_2_forest = 14;
inline constexpr int32_t rm_location_cinnabar_castle = 15;
inline constexpr int32_t rm_location_cinnabar_corridors_2 = 16;
inline constexpr int32_t rm_location_cinnabar_corridors = 17;
inline constexpr int32_t rm_location_cinnabar_dungeon = 18;
inline constexpr int32_t rm_location_volcano_black_dragons = 19;
inline constexpr int32_t rm_location_volcano_demoniac_warriors = 20;
inline constexpr int32_t rm_location_volcano_dragons = 21;
inline constexpr int32_t rm_location_volcano_infernal_demons = 22;
inline constexpr int32_t rm_main_menu = 23;
inline constexpr int32_t rm_swamp_frogs = 24;
inline constexpr int32_t rm_swamp_lizards = 25;
inline constexpr int32_t rm_store = 26;
inline constexpr int32_t rm_blacksmith = 27;

inline constexpr int32_t kRoomCount = 28;

}  // namespace game
