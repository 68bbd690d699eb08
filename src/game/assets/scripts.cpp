// The script assets, in the order their initialisers run at start-up.
//
// scr_game_texts comes first: every other initialiser may look a text up.
// The rest run in alphabetical order. The one pair whose order shows is
// scr_network and scr_tcp, which both create the map of handled TCP packets:
// scr_tcp runs later, so its map is the one that stays.
#include "game/assets/game_assets.h"
#include "game/assets/room_indexes.h"

namespace game {

const std::vector<ScriptAsset>& ScriptAssets()
{
    static const std::vector<ScriptAsset> scripts = {
        {"scr_game_texts", false},
        {"scr_access_levels", false},
        {"scr_account_auth", false},
        {"scr_admob", false},
        {"scr_blacksmith", false},
        {"scr_boss_deimos", false},
        {"scr_boss_drops_balancing", false},
        {"scr_bosses", false},
        {"scr_buffs_and_debuffs", false},
        {"scr_closet", false},
        {"scr_draw_eq_panel", false},
        {"scr_draw_profile", false},
        {"scr_drops_bag", false},
        {"scr_easter_event", false},
        {"scr_enemie_functions", false},
        {"scr_enemies_variables", false},
        {"scr_equipments", false},
        {"scr_events", false},
        {"scr_game", false},
        {"scr_game_drops_balancing", false},
        {"scr_game_equipments_balancing", false},
        {"scr_game_save", false},
        {"scr_game_save_backup", false},
        {"scr_game_sync_loading_logic", false},
        {"scr_game_tasks", false},
        {"scr_game_tutorial", false},
        {"scr_gamepad", false},
        {"scr_google_admob", false},
        {"scr_gui", false},
        {"scr_gui_chat", false},
        {"scr_hunts", false},
        {"scr_hwid", false},
        {"scr_inventory", false},
        {"scr_keyboard_hotkeys", false},
        {"scr_level_system", false},
        {"scr_loot_balancing", false},
        {"scr_loot_control", false},
        {"scr_menu_banned", false},
        {"scr_menu_bestiary", false},
        {"scr_menu_closet", false},
        {"scr_menu_configs", false},
        {"scr_menu_death_screen", false},
        {"scr_menu_discord", false},
        {"scr_menu_game_connect", false},
        {"scr_menu_gui", false},
        {"scr_menu_hud_edit", false},
        {"scr_menu_loading_screen", false},
        {"scr_menu_maintenance", false},
        {"scr_menu_offers", false},
        {"scr_menu_rankings", false},
        {"scr_menu_skins_offers", false},
        {"scr_menu_store", false},
        {"scr_menu_update_game", false},
        {"scr_mining", false},
        {"scr_network", false},
        {"scr_npc_merchant", false},
        {"scr_npcs", false},
        {"scr_pet_functions", false},
        {"scr_pets_control", false},
        {"scr_player_attributes", false},
        {"scr_player_functions", false},
        {"scr_player_variables", false},
        {"scr_premium", false},
        {"scr_pvp", false},
        {"scr_save_backup", false},
        {"scr_show_save_load_warning", false},
        {"scr_sounds", false},
        {"scr_store", false},
        {"scr_tcp", false},
        {"scr_teleport", false},
    };
    return scripts;
}

const GameFacts& Facts()
{
    // "BrennikOnline" names the save folder; see README.
    static const GameFacts facts = [] {
        GameFacts f{};
        f.gameName = "BrennikOnline";
        f.caption = "Brennik Online";
        f.windowWidth = 1280;
        f.windowHeight = 720;
        f.gameSpeed = 60.0f;
        f.formatVersion = 17;
        f.viewWidth = 640;
        f.viewHeight = 360;
        f.roomOrder.push_back(rm_loading);
        for (int32_t room = 0; room < kRoomCount; ++room)
            if (room != rm_loading) f.roomOrder.push_back(room);
        return f;
    }();
    return facts;
}

}  // namespace game
