#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/instance.h"
#include "runtime/property.h"
#include "runtime/rollback_checks.h"
#include "runtime/struct_object.h"
#include "runtime/variable_access.h"
#include "runtime/variable_names.h"
#include "script_fixture.h"
#include "support/runtime_fixture.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace brennik::test {
namespace {

bool GetX(CInstance* self, int32_t, RValue* out)
{
    RValue_SetReal(out, self->m_x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value)
{
    self->m_x = static_cast<float>(RValue_ToReal(value));
    return true;
}
bool GetId(CInstance* self, int32_t, RValue* out)
{
    RValue_SetReal(out, self->m_id);
    return true;
}

// A room of instances of two objects, obj_enemy (5) and its child obj_boss
// (6), and an object without instances, obj_ghost (7).
class VariableAccessTest : public CompiledGameTest {
protected:
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        ResetWorld();
        Variable_BuiltIn_Add("x", GetX, SetX, 0);
        Variable_BuiltIn_Add("id", GetId, nullptr, 0);
        Variable_BuiltIn_MarkGlobalBoundary();
        enemy = Object_Add(5, "obj_enemy");
        boss = Object_Add(6, "obj_boss");
        boss->m_pParent = enemy;
        Object_Add(7, "obj_ghost");
        room = std::make_unique<CRoom>();
        Room_SetCurrent(room.get());
        hp = Variable_FindOrAddSlot("hp");
        x = Variable_BuiltIn_Find("x");
    }

    void TearDown() override
    {
        for (CInstance* instance : instances) {
            room->RemoveInstance(instance);
            InstanceIdMap_Remove(instance->m_id);
            delete instance;
        }
        instances.clear();
        Room_SetCurrent(nullptr);
        room.reset();
        Rollback_ResetManagedChecks();
        ResetWorld();
        CompiledGameTest::TearDown();
    }

    static void ResetWorld()
    {
        PendingChanges_Clear();
        Object_FreeAll();
        Array_ClearPendingIndexError();
        Variable_ClearNoInstanceFlag();
    }

    CInstance* Make(int32_t objectIndex, float hpValue)
    {
        auto* instance = new CInstance(0.0f, 0.0f, 100001 + static_cast<int32_t>(instances.size()), objectIndex, true);
        instances.push_back(instance);
        Instance_AddToIdTable(instance);
        room->AddInstance(instance);
        Struct_SetRealById(instance, hp, hpValue, 7);
        return instance;
    }

    static double Real(const Value& value) { return RValue_ToReal(value.get()); }

    CObjectDef* enemy = nullptr;
    CObjectDef* boss = nullptr;
    std::unique_ptr<CRoom> room;
    std::vector<CInstance*> instances;
    int32_t hp = -1;
    int32_t x = -1;
};

// --- Reads ---

TEST_F(VariableAccessTest, ReadsFindTheFirstLiveInstanceAnIdNames)
{
    CInstance* first = Make(5, 10);
    CInstance* second = Make(5, 20);
    CInstance* child = Make(6, 30);
    Value out;
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(5, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 10.0);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(second->m_id, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 20.0);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(-3, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 10.0);

    // A destroyed or deactivated instance is skipped; a child answers for its parent.
    first->m_instFlags |= INSTANCE_FLAG_DESTROYED;
    second->m_instFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(5, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 30.0);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(6, x, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), child->m_x) << "built-in instance variables go through their getters";

    // By instance id only destruction counts; a destroyed one reads nothing.
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(second->m_id, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 20.0);
    Value untouched = Value::Real(-1);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(first->m_id, hp, ARRAY_NO_INDEX, untouched.get(), false, false));
    EXPECT_EQ(Real(untouched), -1.0);
}

TEST_F(VariableAccessTest, AnObjectWithoutInstancesIsReported)
{
    Make(5, 10);
    Value out;
    EXPECT_EQ(RaisedMessage([&] { Variable_GetFromIdOrObjectIndex(7, hp, ARRAY_NO_INDEX, out.get(), false, false); }),
              "Unable to find any instance for object index '7' name 'obj_ghost'");
    Value target = Value::Real(7);
    EXPECT_EQ(RaisedMessage([&] { Variable_GetFromTarget(target.get(), hp, ARRAY_NO_INDEX, out.get(), false, false); }),
              "Unable to find any instance for object index '7' name 'obj_ghost'");
    EXPECT_EQ(RaisedMessage([&] { Variable_GetByIdOrReport(7, hp, ARRAY_NO_INDEX, out.get()); }),
              "Unable to find any instance for object index '7' name 'obj_ghost'");
    EXPECT_FALSE(Variable_GetOnIdOrObjectIndex(7, hp, ARRAY_NO_INDEX, out.get(), false, false)) << "no report";
    EXPECT_TRUE(Variable_NoInstanceFlag());
}

TEST_F(VariableAccessTest, NooneReadsUndefinedAndGlobalReadsTheGlobalStruct)
{
    Struct_SetRealById(GC_GlobalObject(), hp, 77, 7);
    Value out = Value::Real(1);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(-4, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(-5, hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 77.0);
    EXPECT_EQ(RaisedMessage([&] { Variable_GetFromIdOrObjectIndex(-7, hp, ARRAY_NO_INDEX, out.get(), false, false); }),
              "Variable Get -7 (" + std::to_string(hp) + ", " + std::to_string(ARRAY_NO_INDEX) + ")");
}

TEST_F(VariableAccessTest, AnIndexPastTheEndIsReportedWithTheArrayLength)
{
    CInstance* instance = Make(5, 10);
    int32_t list = Variable_FindOrAddSlot("list");
    Value three;
    for (int32_t i = 2; i >= 0; --i) RValue_SetReal(Array_PrepareWrite(three.get(), i), i);
    Struct_SetValueById(instance, list, three.get(), 7);
    Value out;
    EXPECT_TRUE(Variable_GetFromIdOrObjectIndex(instance->m_id, list, 2, out.get(), false, false));
    EXPECT_EQ(Real(out), 2.0);
    std::string expected = "Variable Index [7] out of range [3] - " + std::to_string(instance->m_id) + "." +
                           std::to_string(list) + "(" + std::to_string(list) + ",7)";
    EXPECT_EQ(RaisedMessage([&] { Variable_GetFromIdOrObjectIndex(instance->m_id, list, 7, out.get(), false, false); }),
              expected);
    EXPECT_FALSE(Array_PendingIndexError().set) << "the report used the flag up";
}

TEST_F(VariableAccessTest, TargetValuesNameStructsInstancesAndSelf)
{
    CInstance* instance = Make(5, 10);
    Value holder;
    KVObjectBase* object = Struct_CreatePlain(holder.get());
    Struct_SetRealById(object, hp, 4, 7);
    Value out;
    EXPECT_TRUE(Variable_GetFromTarget(holder.get(), hp, ARRAY_NO_INDEX, out.get(), false, false));
    EXPECT_EQ(Real(out), 4.0);
    int32_t missing = Variable_FindOrAddSlot("never_set_here");
    std::string message =
        RaisedMessage([&] { Variable_GetFromTarget(holder.get(), missing, ARRAY_NO_INDEX, out.get(), false, false); });
    EXPECT_EQ(message.rfind("Unable to get variable never_set_here from object ", 0), 0u) << message;

    // The create flag makes a missing variable an array to read from.
    EXPECT_TRUE(Variable_GetFromTarget(holder.get(), missing, 0, out.get(), true, true));
    const RValue* made = object->FindVariable(missing);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(RValue_Kind(made), VALUE_ARRAY);

    Value self = Value::Real(-1);
    EXPECT_TRUE(Variable_GetByTargetId(self.get(), hp, ARRAY_NO_INDEX, out.get(), instance, nullptr));
    EXPECT_EQ(Real(out), 10.0);
    EXPECT_TRUE(Variable_GetByTargetId(self.get(), hp, ARRAY_NO_INDEX, out.get(), object, nullptr));
    EXPECT_EQ(Real(out), 4.0) << "a struct as self is read directly";
    Value text = Value::String("who");
    Value kept = Value::Real(3);
    EXPECT_TRUE(Variable_GetByTargetId(text.get(), hp, ARRAY_NO_INDEX, kept.get(), instance, nullptr));
    EXPECT_EQ(Real(kept), 3.0);
}

// --- Writes ---

TEST_F(VariableAccessTest, WritesThroughAnObjectIndexReachEveryLiveInstance)
{
    CInstance* first = Make(5, 1);
    CInstance* child = Make(6, 1);
    CInstance* gone = Make(5, 1);
    gone->m_instFlags |= INSTANCE_FLAG_DESTROYED;
    Value nine = Value::Real(9);
    EXPECT_TRUE(Variable_SetOnIdOrObjectIndex(5, hp, ARRAY_NO_INDEX, nine.get()));
    EXPECT_EQ(first->FindVariable(hp)->real, 9.0);
    EXPECT_EQ(child->FindVariable(hp)->real, 9.0);
    EXPECT_EQ(gone->FindVariable(hp)->real, 1.0);

    Value two = Value::Real(2);
    EXPECT_TRUE(Variable_SetOnIdOrObjectIndex(child->m_id, hp, ARRAY_NO_INDEX, two.get()));
    EXPECT_EQ(child->FindVariable(hp)->real, 2.0);
    EXPECT_EQ(first->FindVariable(hp)->real, 9.0);
    EXPECT_TRUE(Variable_SetOnIdOrObjectIndex(-3, x, ARRAY_NO_INDEX, two.get()));
    EXPECT_EQ(first->m_x, 2.0f) << "built-in variables go through their setters";

    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnIdOrObjectIndex(7, hp, ARRAY_NO_INDEX, two.get()); }),
              "Unable to find any instance for object index '7' name 'obj_ghost'");
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnIdOrObjectIndex(8, hp, ARRAY_NO_INDEX, two.get()); }),
              "Unable to find any instance for object index '8' name '(null)'");
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnIdOrObjectIndex(123456, hp, ARRAY_NO_INDEX, two.get()); }),
              "Unable to find any instance for object index '123456'");
    EXPECT_FALSE(Variable_SetOnIdOrObjectIndex(-7, hp, ARRAY_NO_INDEX, two.get()));
}

TEST_F(VariableAccessTest, AllInAnEmptyRoomIsReportedAndPlainAssignsStaySilent)
{
    Value one = Value::Real(1);
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnIdOrObjectIndex(-3, hp, ARRAY_NO_INDEX, one.get()); }),
              "Unable to find any instance for object index '-3'");
    EXPECT_TRUE(Variable_AssignOnIdOrObjectIndex(-3, hp, ARRAY_NO_INDEX, one.get()));
    EXPECT_FALSE(Variable_AssignOnIdOrObjectIndex(-4, hp, ARRAY_NO_INDEX, one.get()));

    CInstance* instance = Make(5, 1);
    Value target = Value::Real(5);
    Value six = Value::Real(6);
    EXPECT_TRUE(Variable_SetOnTarget(target.get(), x, ARRAY_NO_INDEX, six.get()));
    EXPECT_EQ(instance->m_x, 0.0f) << "a plain assign writes the instance's own cell";
    EXPECT_EQ(instance->FindVariable(x)->real, 6.0);
}

TEST_F(VariableAccessTest, ReadOnlyBuiltInsAndManagedObjectsRefuseWrites)
{
    CInstance* instance = Make(5, 1);
    Value value = Value::Real(3);
    int32_t id = Variable_BuiltIn_Find("id");
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnObject(instance, id, ARRAY_NO_INDEX, value.get()); }),
              "unable to set built in variable id\n");

    enemy->m_flags |= OBJECT_DEF_MANAGED;
    RollbackManagedChecks& checks = Rollback_ManagedChecks();
    checks.active = true;
    checks.readOnlyRegions = 1;
    checks.reason = "The game has not started.";
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnObject(instance, hp, ARRAY_NO_INDEX, value.get()); }),
              "Writing to variable 'hp' in managed object 'obj_enemy' which is read-only. The game has not started.");
    checks.readOnlyRegions = 0;
    CInstance* unmanaged = Make(7, 1);
    Value reference = Value::Ref(REFTYPE_INSTANCE, unmanaged->m_id);
    EXPECT_EQ(RaisedMessage([&] { Variable_SetOnObject(instance, hp, ARRAY_NO_INDEX, reference.get()); }),
              "Writing reference to unmanaged object 'obj_ghost' to variable 'hp' in managed object 'obj_enemy'.");
    EXPECT_EQ(instance->FindVariable(hp)->real, 1.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, hp, ARRAY_NO_INDEX, value.get()));
    EXPECT_EQ(instance->FindVariable(hp)->real, 3.0);
}

double s_setValue = 0.0;
RValue* RememberSet(KVObjectBase*, KVObjectBase*, RValue*, int32_t, RValue** args)
{
    s_setValue = RValue_ToReal(args[0]);
    return nullptr;
}

TEST_F(VariableAccessTest, APrototypesPropertyAccessorServesTheWrite)
{
    Value prototypeHolder;
    KVObjectBase* prototype = Struct_CreatePlain(prototypeHolder.get());
    Keep(prototype);
    int32_t volume = Variable_FindOrAddSlot("volume");
    Struct_SetObjectById(prototype, volume, Property_Create(nullptr, nullptr, &RememberSet), 0);
    Value holder;
    KVObjectBase* object = Struct_CreatePlain(holder.get());
    object->m_prototype = prototype;
    Value half = Value::Real(0.5);
    EXPECT_TRUE(Variable_SetOnObject(object, volume, ARRAY_NO_INDEX, half.get()));
    EXPECT_EQ(s_setValue, 0.5);
    EXPECT_EQ(object->FindVariable(volume), nullptr) << "no own member was made";
    EXPECT_TRUE(Variable_SetOnObject(object, hp, ARRAY_NO_INDEX, half.get()));
    EXPECT_EQ(object->FindVariable(hp)->real, 0.5);
}

TEST_F(VariableAccessTest, GlobalWritesGiveNewMembersAllFlags)
{
    KVObjectBase* global = GC_GlobalObject();
    int32_t score = Variable_FindOrAddSlot("score");
    Value one = Value::Real(1);
    ASSERT_TRUE(Variable_SetGlobal(score, ARRAY_NO_INDEX, one.get()));
    EXPECT_EQ(global->FindVariable(score)->flags, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    global->FindVariable(score)->flags = PROPERTY_WRITABLE;
    Value two = Value::Real(2);
    ASSERT_TRUE(Variable_SetGlobal(score, 1, two.get()));
    const RValue* cell = global->FindVariable(score);
    EXPECT_EQ(cell->flags, PROPERTY_WRITABLE) << "an existing member keeps its flags";
    ASSERT_EQ(RValue_Kind(cell), VALUE_ARRAY);
    EXPECT_EQ(cell->arr->items[1].real, 2.0);
}

TEST_F(VariableAccessTest, FindingTheFirstInstancePrefersPendingChangesAndReports)
{
    CInstance* listed = Make(5, 1);
    CInstance* changed = Make(6, 1);
    EXPECT_EQ(Instance_FindFirstOrReport(5), listed);
    PendingChanges_Get().objectChanged.push_back(changed);
    EXPECT_EQ(Instance_FindFirstOrReport(5), changed);
    EXPECT_EQ(Instance_FindFirstOrReport(listed->m_id), listed);
    EXPECT_EQ(RaisedMessage([&] { Instance_FindFirstOrReport(-1); }),
              "Unable to find any instance for object index '-1' name '(null)'");
    EXPECT_EQ(RaisedMessage([&] { Instance_FindFirstOrReport(7); }),
              "Unable to find any instance for object index '7' name 'obj_ghost'");
    Error_SetSuppressed(true);
    EXPECT_EQ(Instance_FindFirstOrReport(7), nullptr);
    Error_SetSuppressed(false);
}

}  // namespace
}  // namespace brennik::test
