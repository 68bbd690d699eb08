// The scripts of the sample game the script-interface tests run. Game code
// declares its scripts in a header like this one so that scripts and events
// can call each other directly.
#pragma once

#include "runtime/script_api.h"

// Object indexes of the sample game.
constexpr int obj_counter = 3;
constexpr int obj_coin = 4;
constexpr int obj_player = 7;

RValue* bsl_GlobalScript_describe_player(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                         RValue** argv);
RValue* bsl_Script_describe_player(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                   RValue** argv);
RValue* bsl_Script_Vec2(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** argv);
RValue* bsl_Script_counter_report(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                  RValue** argv);
RValue* bsl_Script_take_damage(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                               RValue** argv);
void bsl_Object_obj_counter_Step_0(KVObjectBase* self, KVObjectBase* other);
void bsl_Object_obj_player_Step_0(KVObjectBase* self, KVObjectBase* other);

// Functions other files name as values: the Vec2 constructor (for
// "new Vec2(...)") and counter_report (bound into a method by obj_counter).
extern bsl::Function Vec2;
extern bsl::Function counter_report;
