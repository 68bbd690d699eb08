// The object assets' indexes. Game code names an object through these, never
// through a number, and the object list (objects.cpp) is built from the same
// constants, so the code and the data file cannot disagree.
//
// Indexes the game's own data fixes: obj_collision 18, obj_drop_gold 21,
// obj_drops_bag 22, obj_gui 47, obj_network 61, the NPC run 62-75 (in
// alphabetical order), obj_npc_parent 76 and obj_player 83. Every other object
// takes the free indexes from 0 up in alphabetical order of its name.
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t obj_barrier_hunts = 0;
inline constexpr int32_t obj_blacksmith_equip = 1;
inline constexpr int32_t obj_blacksmith_sell = 2;
inline constexpr int32_t obj_boatman_crabs_to_volcano = 3;
inline constexpr int32_t obj_boatman_volcano_to_crabs = 4;
inline constexpr int32_t obj_boss_deimos = 5;
inline constexpr int32_t obj_boss_deimos_attack = 6;
inline constexpr int32_t obj_boss_deimos_web = 7;
inline constexpr int32_t obj_boss_lava_atk_1 = 8;
inline constexpr int32_t obj_col_numb = 9;
inline constexpr int32_t obj_demons_cave_left_to_right = 10;
inline constexpr int32_t obj_demons_cave_right_to_left = 11;
inline constexpr int32_t obj_enemie_atack = 12;
inline constexpr int32_t obj_enemie_blood = 13;
inline constexpr int32_t obj_enemie_boss_lava = 14;
inline constexpr int32_t obj_enemie_boss_shadow = 15;
inline constexpr int32_t obj_enemie_die_effect = 16;
inline constexpr int32_t obj_enemie_target_tutorial = 17;
inline constexpr int32_t obj_collision = 18;
inline constexpr int32_t obj_enemies_father = 19;
inline constexpr int32_t obj_enemy = 20;
inline constexpr int32_t obj_drop_gold = 21;
inline constexpr int32_t obj_drops_bag = 22;
inline constexpr int32_t obj_game_controler = 23;
inline constexpr int32_t obj_gp_load = 24;
inline constexpr int32_t obj_gp_save = 25;
inline constexpr int32_t obj_gp_savedgames = 26;
inline constexpr int32_t obj_gp_show = 27;
inline constexpr int32_t obj_gp_signin = 28;
inline constexpr int32_t obj_icon_blacksmith_armor = 29;
inline constexpr int32_t obj_icon_blacksmith_boots = 30;
inline constexpr int32_t obj_icon_blacksmith_helm = 31;
inline constexpr int32_t obj_icon_blacksmith_legs = 32;
inline constexpr int32_t obj_icon_blacksmith_sword = 33;
inline constexpr int32_t obj_inventory_drop = 34;
inline constexpr int32_t obj_joystick = 35;
inline constexpr int32_t obj_map_cells = 36;
inline constexpr int32_t obj_menu_config = 37;
inline constexpr int32_t obj_menu_controler = 38;
inline constexpr int32_t obj_menu_gui = 39;
inline constexpr int32_t obj_minimap = 40;
inline constexpr int32_t obj_ores = 41;
inline constexpr int32_t obj_player_camera = 42;
inline constexpr int32_t obj_player_die = 43;
inline constexpr int32_t obj_player_effect_sprite = 44;
inline constexpr int32_t obj_player_show_target = 45;
inline constexpr int32_t obj_player_target = 46;
inline constexpr int32_t obj_gui = 47;
inline constexpr int32_t obj_player_tomb = 48;
inline constexpr int32_t obj_potion_used = 49;
inline constexpr int32_t obj_projectile_impact = 50;
inline constexpr int32_t obj_register_controler = 51;
inline constexpr int32_t obj_remote_player = 52;
inline constexpr int32_t obj_role_hunts = 53;
inline constexpr int32_t obj_roof = 54;
inline constexpr int32_t obj_roof_1 = 55;
inline constexpr int32_t obj_roof_2 = 56;
inline constexpr int32_t obj_rope = 57;
inline constexpr int32_t obj_rope_demons_to_golens = 58;
inline constexpr int32_t obj_rope_demons_to_infernal_demons = 59;
inline constexpr int32_t obj_rope_dragons_to_golens = 60;
inline constexpr int32_t obj_network = 61;
inline constexpr int32_t obj_npc_alchemist = 62;
inline constexpr int32_t obj_npc_artisan = 63;
inline constexpr int32_t obj_npc_bank = 64;
inline constexpr int32_t obj_npc_blacksmith = 65;
inline constexpr int32_t obj_npc_cultist = 66;
inline constexpr int32_t obj_npc_dragon_hunter = 67;
inline constexpr int32_t obj_npc_easter_bunny = 68;
inline constexpr int32_t obj_npc_elder = 69;
inline constexpr int32_t obj_npc_hunter = 70;
inline constexpr int32_t obj_npc_merchant = 71;
inline constexpr int32_t obj_npc_scroll_shop = 72;
inline constexpr int32_t obj_npc_shipper = 73;
inline constexpr int32_t obj_npc_tamer = 74;
inline constexpr int32_t obj_npc_tasks = 75;
inline constexpr int32_t obj_npc_parent = 76;
inline constexpr int32_t obj_rope_golens_to_demons = 77;
inline constexpr int32_t obj_rope_golens_to_dragons = 78;
inline constexpr int32_t obj_rope_infernal_demons_to_demons = 79;
inline constexpr int32_t obj_server_connect = 80;
inline constexpr int32_t obj_show_damage = 81;
inline constexpr int32_t obj_show_enemie_damage = 82;
inline constexpr int32_t obj_player = 83;
inline constexpr int32_t obj_show_player_heal = 84;
inline constexpr int32_t obj_show_tasks_rewards = 85;
inline constexpr int32_t obj_show_xp = 86;
inline constexpr int32_t obj_sign_hunts_stone = 87;
inline constexpr int32_t obj_sign_hunts_wood = 88;
inline constexpr int32_t obj_sign_invisible = 89;
inline constexpr int32_t obj_sound_controler = 90;
inline constexpr int32_t obj_spell = 91;
inline constexpr int32_t obj_spell_area = 92;
inline constexpr int32_t obj_store_controler = 93;
inline constexpr int32_t obj_swamp_boatman_frog_to_lizard = 94;
inline constexpr int32_t obj_swamp_boatman_lizard_to_frog = 95;
inline constexpr int32_t obj_tutoial_controler = 96;
inline constexpr int32_t obj_update_game = 97;
inline constexpr int32_t obj_warrior_hit = 98;
inline constexpr int32_t obj_xmas_coin = 99;

inline constexpr int32_t kObjectCount = 100;

}  // namespace game
