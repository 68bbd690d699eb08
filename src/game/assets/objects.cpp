// The object list. Each object carries the events the game gives it; events
// marked Later are declared now and written by the feature that owns them.
//
// Choices the list makes (the game's data leaves them open):
// - Parents: the eleven service NPCs that show on the minimap derive from
//   obj_npc_parent; the Easter Bunny, the shipper and the task board do not
//   (they are event and board objects, not services on the map). The three
//   bosses derive from obj_enemies_father; obj_enemy, the ores, the travel
//   objects (ropes, boatmen, cave passages) and the save-service buttons have
//   no parent.
// - Empty Alarm events where an alarm must count down without doing anything
//   when it ends (alarms count only on objects that have the event):
//   obj_gui 3 and 4, obj_game_controler 0, obj_server_connect 0, obj_rope 0,
//   and obj_player 6, the player's countdown that the game reads but gives no
//   event of its own; it gets one here so that it counts.
// - Sprites are written once the sprite list exists; until then no object
//   has one.
#include "game/assets/game_assets.h"
#include "game/assets/object_indexes.h"

namespace game {

namespace {

constexpr EventKind Create = EventKind::Create;
constexpr EventKind Destroy = EventKind::Destroy;
constexpr EventKind Alarm = EventKind::Alarm;
constexpr EventKind Step = EventKind::Step;
constexpr EventKind Mouse = EventKind::Mouse;
constexpr EventKind Other = EventKind::Other;
constexpr EventKind Draw = EventKind::Draw;
constexpr EventKind KeyRelease = EventKind::KeyRelease;
constexpr EventKind CleanUp = EventKind::CleanUp;
constexpr EventKind Gesture = EventKind::Gesture;
constexpr EventKind PreCreate = EventKind::PreCreate;

constexpr ObjectEvent Written(EventKind kind, int32_t number) { return ObjectEvent{kind, number, true}; }
constexpr ObjectEvent Later(EventKind kind, int32_t number) { return ObjectEvent{kind, number, false}; }
constexpr ObjectEvent LaterCollision(int32_t other) { return ObjectEvent{EventKind::Collision, other, false}; }

}  // namespace

const std::vector<ObjectAsset>& Objects()
{
    static const std::vector<ObjectAsset> objects = {
        {.index = obj_barrier_hunts, .name = "obj_barrier_hunts", .events = {Later(Draw, 0)}},
        {.index = obj_blacksmith_equip, .name = "obj_blacksmith_equip", .events = {}},
        {.index = obj_blacksmith_sell, .name = "obj_blacksmith_sell", .events = {}},
        {.index = obj_boatman_crabs_to_volcano, .name = "obj_boatman_crabs_to_volcano", .events = {Later(Draw, 0)}},
        {.index = obj_boatman_volcano_to_crabs, .name = "obj_boatman_volcano_to_crabs", .events = {Later(Draw, 0)}},
        {.index = obj_boss_deimos, .name = "obj_boss_deimos", .parent = obj_enemies_father, .events = {Later(Create, 0), Later(Step, 0), LaterCollision(obj_spell_area), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_boss_deimos_attack, .name = "obj_boss_deimos_attack", .events = {Later(Create, 0), Later(Step, 0)}},
        {.index = obj_boss_deimos_web, .name = "obj_boss_deimos_web", .events = {Later(Create, 0), Later(Step, 0)}},
        {.index = obj_boss_lava_atk_1, .name = "obj_boss_lava_atk_1", .events = {Later(Create, 0), Later(Step, 0)}},
        {.index = obj_col_numb, .name = "obj_col_numb", .events = {}},
        {.index = obj_demons_cave_left_to_right, .name = "obj_demons_cave_left_to_right", .events = {Later(Draw, 0)}},
        {.index = obj_demons_cave_right_to_left, .name = "obj_demons_cave_right_to_left", .events = {Later(Draw, 0)}},
        {.index = obj_enemie_atack, .name = "obj_enemie_atack", .events = {Later(Step, 0)}},
        {.index = obj_enemie_blood, .name = "obj_enemie_blood", .events = {Later(Create, 0), Later(Alarm, 0), Later(Step, 0)}},
        {.index = obj_enemie_boss_lava, .name = "obj_enemie_boss_lava", .parent = obj_enemies_father, .events = {Later(Create, 0), Later(Step, 0), LaterCollision(obj_spell_area), Later(Draw, 64)}},
        {.index = obj_enemie_boss_shadow, .name = "obj_enemie_boss_shadow", .parent = obj_enemies_father, .events = {Later(Create, 0), LaterCollision(obj_spell_area), Later(Draw, 64)}},
        {.index = obj_enemie_die_effect, .name = "obj_enemie_die_effect", .events = {Later(Step, 0)}},
        {.index = obj_enemie_target_tutorial, .name = "obj_enemie_target_tutorial", .events = {}},
        {.index = obj_collision, .name = "obj_collision", .events = {Later(Create, 0)}},
        {.index = obj_enemies_father, .name = "obj_enemies_father", .events = {Later(Destroy, 0)}},
        {.index = obj_enemy, .name = "obj_enemy", .events = {Later(Create, 0), Later(Step, 0), LaterCollision(obj_spell_area), Later(Draw, 0), Later(CleanUp, 0)}},
        {.index = obj_drop_gold, .name = "obj_drop_gold", .events = {Later(Create, 0), Later(Alarm, 0), Later(Alarm, 1), LaterCollision(obj_player), Later(Draw, 0)}},
        {.index = obj_drops_bag, .name = "obj_drops_bag", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_game_controler, .name = "obj_game_controler", .events = {Later(Create, 0), Written(Alarm, 0), Later(Alarm, 1), Later(Step, 0), Later(Draw, 64)}},
        {.index = obj_gp_load, .name = "obj_gp_load", .events = {Later(Draw, 0), Later(Gesture, 0)}},
        {.index = obj_gp_save, .name = "obj_gp_save", .events = {Later(Draw, 0), Later(Gesture, 0)}},
        {.index = obj_gp_savedgames, .name = "obj_gp_savedgames", .persistent = true, .events = {Later(Create, 0), Later(Step, 0), Later(Other, 70)}},
        {.index = obj_gp_show, .name = "obj_gp_show", .events = {Later(Mouse, 4), Later(Draw, 0)}},
        {.index = obj_gp_signin, .name = "obj_gp_signin", .events = {Written(Create, 0), Later(Draw, 0), Later(Gesture, 0)}},
        {.index = obj_icon_blacksmith_armor, .name = "obj_icon_blacksmith_armor", .events = {Later(Create, 0), Later(Draw, 0)}},
        {.index = obj_icon_blacksmith_boots, .name = "obj_icon_blacksmith_boots", .events = {Later(Create, 0), Later(Draw, 0)}},
        {.index = obj_icon_blacksmith_helm, .name = "obj_icon_blacksmith_helm", .events = {Later(Draw, 0)}},
        {.index = obj_icon_blacksmith_legs, .name = "obj_icon_blacksmith_legs", .events = {Later(Create, 0), Later(Draw, 0)}},
        {.index = obj_icon_blacksmith_sword, .name = "obj_icon_blacksmith_sword", .events = {Later(Create, 0), Later(Draw, 0)}},
        {.index = obj_inventory_drop, .name = "obj_inventory_drop", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_joystick, .name = "obj_joystick", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 64)}},
        {.index = obj_map_cells, .name = "obj_map_cells", .events = {Later(Create, 0), Later(CleanUp, 0)}},
        {.index = obj_menu_config, .name = "obj_menu_config", .events = {}},
        {.index = obj_menu_controler, .name = "obj_menu_controler", .events = {Later(Create, 0), Later(Draw, 64)}},
        {.index = obj_menu_gui, .name = "obj_menu_gui", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 64)}},
        {.index = obj_minimap, .name = "obj_minimap", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 64), Later(CleanUp, 0)}},
        {.index = obj_ores, .name = "obj_ores", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0), Later(PreCreate, 0)}},
        {.index = obj_player_camera, .name = "obj_player_camera", .events = {Later(Step, 2), Later(KeyRelease, 123)}},
        {.index = obj_player_die, .name = "obj_player_die", .events = {Later(Create, 0), Later(Alarm, 0), Later(Draw, 64)}},
        {.index = obj_player_effect_sprite, .name = "obj_player_effect_sprite", .events = {}},
        {.index = obj_player_show_target, .name = "obj_player_show_target", .events = {Later(Step, 0)}},
        {.index = obj_player_target, .name = "obj_player_target", .events = {Later(Step, 0)}},
        {.index = obj_gui, .name = "obj_gui", .events = {Later(Create, 0), Later(Alarm, 2), Written(Alarm, 3), Written(Alarm, 4), Later(Step, 0), Later(Draw, 64), Later(CleanUp, 0)}},
        {.index = obj_player_tomb, .name = "obj_player_tomb", .events = {Later(Create, 0), Later(Step, 0)}},
        {.index = obj_potion_used, .name = "obj_potion_used", .events = {Later(Step, 0)}},
        {.index = obj_projectile_impact, .name = "obj_projectile_impact", .events = {Later(Create, 0), Later(Alarm, 1), Later(Step, 0)}},
        {.index = obj_register_controler, .name = "obj_register_controler", .events = {Later(Create, 0), Later(Alarm, 0), Later(Draw, 64)}},
        {.index = obj_remote_player, .name = "obj_remote_player", .events = {Later(Create, 0), Later(Step, 0), Later(Mouse, 4), Later(Draw, 0)}},
        {.index = obj_role_hunts, .name = "obj_role_hunts", .events = {}},
        {.index = obj_roof, .name = "obj_roof", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_roof_1, .name = "obj_roof_1", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_roof_2, .name = "obj_roof_2", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_rope, .name = "obj_rope", .events = {Written(Alarm, 0), Later(Mouse, 4)}},
        {.index = obj_rope_demons_to_golens, .name = "obj_rope_demons_to_golens", .events = {Later(Draw, 0)}},
        {.index = obj_rope_demons_to_infernal_demons, .name = "obj_rope_demons_to_infernal_demons", .events = {Later(Draw, 0)}},
        {.index = obj_rope_dragons_to_golens, .name = "obj_rope_dragons_to_golens", .events = {Later(Draw, 0)}},
        {.index = obj_network, .name = "obj_network", .events = {Later(Create, 0), Later(Alarm, 2), Later(Step, 0), Later(Other, 68), Later(Draw, 64), Later(CleanUp, 0)}},
        {.index = obj_npc_alchemist, .name = "obj_npc_alchemist", .parent = obj_npc_parent, .events = {Later(Draw, 64)}},
        {.index = obj_npc_artisan, .name = "obj_npc_artisan", .parent = obj_npc_parent, .events = {}},
        {.index = obj_npc_bank, .name = "obj_npc_bank", .parent = obj_npc_parent, .events = {Later(Draw, 64)}},
        {.index = obj_npc_blacksmith, .name = "obj_npc_blacksmith", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_cultist, .name = "obj_npc_cultist", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_dragon_hunter, .name = "obj_npc_dragon_hunter", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_easter_bunny, .name = "obj_npc_easter_bunny", .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_elder, .name = "obj_npc_elder", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_hunter, .name = "obj_npc_hunter", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Draw, 64)}},
        {.index = obj_npc_merchant, .name = "obj_npc_merchant", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_scroll_shop, .name = "obj_npc_scroll_shop", .parent = obj_npc_parent, .events = {Later(Create, 0), Later(Draw, 64)}},
        {.index = obj_npc_shipper, .name = "obj_npc_shipper", .events = {}},
        {.index = obj_npc_tamer, .name = "obj_npc_tamer", .parent = obj_npc_parent, .events = {Later(Create, 0)}},
        {.index = obj_npc_tasks, .name = "obj_npc_tasks", .events = {Later(Create, 0), Later(Mouse, 4), Later(Draw, 0), Later(Draw, 64)}},
        {.index = obj_npc_parent, .name = "obj_npc_parent", .events = {}},
        {.index = obj_rope_golens_to_demons, .name = "obj_rope_golens_to_demons", .events = {Later(Draw, 0)}},
        {.index = obj_rope_golens_to_dragons, .name = "obj_rope_golens_to_dragons", .events = {Later(Draw, 0)}},
        {.index = obj_rope_infernal_demons_to_demons, .name = "obj_rope_infernal_demons_to_demons", .events = {Later(Draw, 0)}},
        {.index = obj_server_connect, .name = "obj_server_connect", .events = {Later(Create, 0), Written(Alarm, 0), Later(Step, 0), Later(Draw, 0), Later(Gesture, 0)}},
        {.index = obj_show_damage, .name = "obj_show_damage", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_show_enemie_damage, .name = "obj_show_enemie_damage", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_player, .name = "obj_player", .events = {Later(Create, 0), Later(Alarm, 1), Later(Alarm, 5), Written(Alarm, 6), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_show_player_heal, .name = "obj_show_player_heal", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_show_tasks_rewards, .name = "obj_show_tasks_rewards", .events = {Later(Create, 0), Later(Draw, 0)}},
        {.index = obj_show_xp, .name = "obj_show_xp", .events = {Later(Create, 0), Later(Step, 0), Later(Draw, 0)}},
        {.index = obj_sign_hunts_stone, .name = "obj_sign_hunts_stone", .events = {Later(Draw, 0)}},
        {.index = obj_sign_hunts_wood, .name = "obj_sign_hunts_wood", .events = {Later(Draw, 0)}},
        {.index = obj_sign_invisible, .name = "obj_sign_invisible", .events = {}},
        {.index = obj_sound_controler, .name = "obj_sound_controler", .events = {Later(Step, 0)}},
        {.index = obj_spell, .name = "obj_spell", .events = {Later(Step, 0)}},
        {.index = obj_spell_area, .name = "obj_spell_area", .events = {Later(Step, 0)}},
        {.index = obj_store_controler, .name = "obj_store_controler", .events = {}},
        {.index = obj_swamp_boatman_frog_to_lizard, .name = "obj_swamp_boatman_frog_to_lizard", .events = {}},
        {.index = obj_swamp_boatman_lizard_to_frog, .name = "obj_swamp_boatman_lizard_to_frog", .events = {}},
        {.index = obj_tutoial_controler, .name = "obj_tutoial_controler", .events = {Later(Create, 0)}},
        {.index = obj_update_game, .name = "obj_update_game", .events = {Later(Create, 0), Later(Draw, 64)}},
        {.index = obj_warrior_hit, .name = "obj_warrior_hit", .events = {Later(Step, 0)}},
        {.index = obj_xmas_coin, .name = "obj_xmas_coin", .events = {Later(Create, 0)}},
    };
    return objects;
}

const char* ObjectName(int32_t index)
{
    for (const ObjectAsset& object : Objects())
        if (object.index == index) return object.name;
    return nullptr;
}

const char* EventKindWord(EventKind kind)
{
    switch (kind) {
    case EventKind::Create: return "Create";
    case EventKind::Destroy: return "Destroy";
    case EventKind::Alarm: return "Alarm";
    case EventKind::Step: return "Step";
    case EventKind::Collision: return "Collision";
    case EventKind::Keyboard: return "Keyboard";
    case EventKind::Mouse: return "Mouse";
    case EventKind::Other: return "Other";
    case EventKind::Draw: return "Draw";
    case EventKind::KeyPress: return "KeyPress";
    case EventKind::KeyRelease: return "KeyRelease";
    case EventKind::CleanUp: return "CleanUp";
    case EventKind::Gesture: return "Gesture";
    case EventKind::PreCreate: return "PreCreate";
    }
    return "?";
}

std::string EventFunctionName(const ObjectAsset& object, const ObjectEvent& event)
{
    std::string name = std::string("bsl_Object_") + object.name + "_" + EventKindWord(event.kind) + "_";
    // A collision event is named after the other object.
    if (event.kind == EventKind::Collision) {
        const char* other = ObjectName(event.number);
        name += other != nullptr ? other : std::to_string(event.number);
    } else {
        name += std::to_string(event.number);
    }
    return name;
}

}  // namespace game
