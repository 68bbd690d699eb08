// The room list.
//
// Choices the list makes (the game's data leaves them open):
// - Sizes: the loading room and the main menu cover the window (1280 x 768,
//   the height rounded up to a multiple of 32); every
//   world room is 3200 x 3200, a multiple of 32 that holds every position the
//   game puts in a world room.
// - Placements: the loading room holds the start-up controller, the network
//   object and the persistent saved-games controller; the main menu holds
//   its menu, its controller, the game controller and the network object.
//   Every world room holds the player, the HUD, the game controller and the
//   network object; the player starts at the room's centre and the
//   controllers at the top-left corner. Collision blocks, NPCs, roofs, travel
//   objects and ores (with their pre-create codes) come with the world's
//   maps.
#include "game/assets/game_assets.h"
#include "game/assets/object_indexes.h"
#include "game/assets/room_indexes.h"

namespace game {

namespace {

constexpr int32_t kWorldSize = 3200;

RoomAsset LoadingRoom()
{
    return RoomAsset{.index = rm_loading,
                     .name = "rm_loading",
                     .placements = {{obj_register_controler, 0, 0}, {obj_network, 0, 0}, {obj_gp_savedgames, 0, 0}}};
}

RoomAsset MainMenu()
{
    return RoomAsset{.index = rm_main_menu,
                     .name = "rm_main_menu",
                     .placements = {{obj_menu_gui, 0, 0},
                                    {obj_menu_controler, 0, 0},
                                    {obj_game_controler, 0, 0},
                                    {obj_network, 0, 0}}};
}

RoomAsset WorldRoom(int32_t index, const char* name)
{
    return RoomAsset{.index = index,
                     .name = name,
                     .width = kWorldSize,
                     .height = kWorldSize,
                     .placements = {{obj_player, kWorldSize / 2, kWorldSize / 2},
                                    {obj_gui, 0, 0},
                                    {obj_game_controler, 0, 0},
                                    {obj_network, 0, 0}}};
}

}  // namespace

const std::vector<RoomAsset>& Rooms()
{
    static const std::vector<RoomAsset> rooms = {
        WorldRoom(rm_boss_lava, "rm_boss_lava"),
        LoadingRoom(),
        WorldRoom(rm_location_1_beach_crabs, "rm_location_1_beach_crabs"),
        WorldRoom(rm_location_1_beach_squids, "rm_location_1_beach_squids"),
        WorldRoom(rm_location_1_fortress_hallways, "rm_location_1_fortress_hallways"),
        WorldRoom(rm_location_1_fortress_secret_room, "rm_location_1_fortress_secret_room"),
        WorldRoom(rm_location_1_fortress, "rm_location_1_fortress"),
        WorldRoom(rm_location_1_mining_cave_1, "rm_location_1_mining_cave_1"),
        WorldRoom(rm_location_1_rats_2, "rm_location_1_rats_2"),
        WorldRoom(rm_location_1_rats, "rm_location_1_rats"),
        WorldRoom(rm_location_1_worms, "rm_location_1_worms"),
        WorldRoom(rm_location_1, "rm_location_1"),
        WorldRoom(rm_location_2_forest_2_1, "rm_location_2_forest_2_1"),
        WorldRoom(rm_location_2_forest_2, "rm_location_2_forest_2"),
        WorldRoom(rm_location_2_forest, "rm_location_2_forest"),
        WorldRoom(rm_location_cinnabar_castle, "rm_location_cinnabar_castle"),
        WorldRoom(rm_location_cinnabar_corridors_2, "rm_location_cinnabar_corridors_2"),
        WorldRoom(rm_location_cinnabar_corridors, "rm_location_cinnabar_corridors"),
        WorldRoom(rm_location_cinnabar_dungeon, "rm_location_cinnabar_dungeon"),
        WorldRoom(rm_location_volcano_black_dragons, "rm_location_volcano_black_dragons"),
        WorldRoom(rm_location_volcano_demoniac_warriors, "rm_location_volcano_demoniac_warriors"),
        WorldRoom(rm_location_volcano_dragons, "rm_location_volcano_dragons"),
        WorldRoom(rm_location_volcano_infernal_demons, "rm_location_volcano_infernal_demons"),
        MainMenu(),
        WorldRoom(rm_swamp_frogs, "rm_swamp_frogs"),
        WorldRoom(rm_swamp_lizards, "rm_swamp_lizards"),
        WorldRoom(rm_store, "rm_store"),
        WorldRoom(rm_blacksmith, "rm_blacksmith"),
    };
    return rooms;
}

}  // namespace game
