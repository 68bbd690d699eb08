// Asynchronous buffer saves and loads: the files land (or are read) in the
// step after the request, one save/load event per request, groups collect
// their entries into one request, and misuse raises its text and undoes
// what it began.
#include "net/async/async_save_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/sandbox_test_support.h"
#include "net/async/async_events.h"

namespace {

using sandboxtest::R;
using sandboxtest::Real;
using sandboxtest::S;
namespace fs = std::filesystem;
using Value = brennik::test::Value;

struct SaveLoadEvent {
    int32_t eventNumber;
    double id;
    double status;
    double error;
};

class AsyncSaveLoadTest : public sandboxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Buffer_FreeTable();
        Buffer_InitLocks();
        Function_BufferAsync_Init();
        Async_FreeAll();
        AsyncSaveLoad_Reset();
    }
    void TearDown() override
    {
        Async_FreeAll();
        AsyncSaveLoad_Reset();
        Buffer_FreeTable();
        SandboxTest::TearDown();
    }

    static void Record(int32_t eventNumber, int32_t map, void* user)
    {
        auto* events = static_cast<std::vector<SaveLoadEvent>*>(user);
        CDS_Map* m = DsMap_GetFromIndex(map);
        ASSERT_NE(m, nullptr);
        auto real = [m](const char* key) {
            RValue k;
            RValue_InitString(&k, key);
            const DsMapEntry* entry = m->Find(&k);
            RValue_Release(&k);
            return entry != nullptr ? RValue_ToReal(&entry->value) : -99.0;
        };
        events->push_back({eventNumber, real("id"), real("status"), real("error")});
    }
    static std::vector<SaveLoadEvent> Step()
    {
        std::vector<SaveLoadEvent> events;
        Async_ProcessQueue(&Record, &events);
        return events;
    }

    // A grow buffer holding the bytes; its reference.
    static Value BufferWith(const std::string& bytes)
    {
        int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_grow, 1);
        IBuffer* buffer = Buffer_GetFromIndex(index);
        if (!bytes.empty()) std::memcpy(buffer->Data(), bytes.data(), bytes.size());
        buffer->RaiseUsedSize(static_cast<int64_t>(bytes.size()));
        return Value::Ref(REFTYPE_BUFFER, index);
    }
    static std::string Contents(const Value& buffer)
    {
        IBuffer* b = Buffer_GetFromIndex(Ref_Index(buffer.get()));
        return b != nullptr ? std::string(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->UsedSize()))
                            : "<gone>";
    }
    static bool Deletable(const Value& buffer)
    {
        int32_t users = 0;
        IBuffer* b = Buffer_GetFromIndex(Ref_Index(buffer.get()));
        return b != nullptr && b->RefCount() == 0 && Buffer_DeleteUnlessInUse(Ref_Index(buffer.get()), &users);
    }
};

TEST_F(AsyncSaveLoadTest, ASaveLandsInTheDefaultFolderAtTheNextStepAndALoadFindsItThere)
{
    Value source = BufferWith("hello");
    const double saveId = Real(Call("buffer_save_async", {source, S("a.dat"), R(0), R(-1)}));
    EXPECT_GE(saveId, 0);
    // The range is copied at the call: later writes do not reach the file.
    Buffer_GetFromIndex(Ref_Index(source.get()))->Data()[0] = 'J';
    EXPECT_FALSE(fs::exists(save / "default" / "a.dat"));

    std::vector<SaveLoadEvent> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventNumber, 72);
    EXPECT_EQ(events[0].id, saveId);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(events[0].error, 0);
    EXPECT_EQ(brennik::test::ReadFile(save / "default" / "a.dat"), "hello");
    EXPECT_TRUE(Step().empty());

    Value target = BufferWith("");
    const double loadId = Real(Call("buffer_load_async", {target, S("a.dat"), R(0), R(-1)}));
    // The buffer cannot go while its load is pending.
    EXPECT_EQ(Raised("buffer_delete", {target}), "Cannot delete buffer, it's in use by 1 others");
    events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, loadId);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(Contents(target), "hello");
    EXPECT_TRUE(Deletable(target));
}

TEST_F(AsyncSaveLoadTest, LoadsFallBackToThePlainNameAndReportAMissingFile)
{
    sandboxtest::WriteFile(game / "shipped.dat", "from bundle");
    sandboxtest::WriteFile(save / "default" / "part.dat", "XYZ");
    Value shipped = BufferWith("");
    Value partial = BufferWith("abcdef");
    Value missing = BufferWith("keep");
    Call("buffer_load_async", {shipped, S("shipped.dat"), R(0), R(-1)});
    // Two bytes of the file at offset 3 of a buffer that already holds data.
    Call("buffer_load_async", {partial, S("part.dat"), R(3), R(2)});
    const double missingId = Real(Call("buffer_load_async", {missing, S("nowhere.dat"), R(0), R(-1)}));

    std::vector<SaveLoadEvent> events = Step();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Contents(shipped), "from bundle");
    EXPECT_EQ(Contents(partial), "abcXYf");
    EXPECT_EQ(Contents(missing), "keep");
    for (const SaveLoadEvent& event : events) EXPECT_EQ(event.status, event.id == missingId ? 0 : 1);
    EXPECT_TRUE(Deletable(shipped));
    EXPECT_TRUE(Deletable(missing));
}

TEST_F(AsyncSaveLoadTest, AGroupCollectsItsSavesIntoOneRequestInItsOwnFolder)
{
    Value a = BufferWith("first");
    Value b = BufferWith("second");
    EXPECT_TRUE(Raised("buffer_async_group_begin", {S("slot1")}).empty());
    EXPECT_TRUE(AsyncGroup_IsOpen());
    EXPECT_EQ(Real(Call("buffer_save_async", {a, S("a.sav"), R(0), R(-1)})), -1);
    EXPECT_EQ(Real(Call("buffer_save_async", {b, S("b.sav"), R(1), R(3)})), -1);
    EXPECT_EQ(Real(Call("buffer_async_group_option", {S("subtitle"), S("Slot one")})), 1);
    EXPECT_EQ(Real(Call("buffer_async_group_option", {S("saveslotsize"), R(1024)})), 0);
    const double id = Real(Call("buffer_async_group_end"));
    EXPECT_GE(id, 0);
    EXPECT_FALSE(AsyncGroup_IsOpen());

    std::vector<SaveLoadEvent> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(brennik::test::ReadFile(save / "slot1" / "a.sav"), "first");
    EXPECT_EQ(brennik::test::ReadFile(save / "slot1" / "b.sav"), "eco");
}

TEST_F(AsyncSaveLoadTest, MisuseRaisesItsTextAndLeavesNothingPending)
{
    Value buffer = BufferWith("x");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<Value>>> before;
        const char* call;
        std::vector<Value> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"save into a group holding a load",
         {{"buffer_async_group_begin", {S("g")}}, {"buffer_load_async", {buffer, S("f"), R(0), R(-1)}}},
         "buffer_save_async", {buffer, S("f"), R(0), R(-1)}, "mixing async save and loads in the same group"},
        {"load into a group holding a save",
         {{"buffer_async_group_begin", {S("g")}}, {"buffer_save_async", {buffer, S("f"), R(0), R(-1)}}},
         "buffer_load_async", {buffer, S("f"), R(0), R(-1)}, "mixing async save and loads in the same group"},
        {"a second group", {{"buffer_async_group_begin", {S("g")}}}, "buffer_async_group_begin", {S("h")},
         "only one buffer group at a time"},
        {"an empty group, which stays open", {{"buffer_async_group_begin", {S("g")}}}, "buffer_async_group_end", {},
         "no content in group to save"},
        {"an end without a group", {}, "buffer_async_group_end", {}, "no matching buffer_group_begin"},
        {"a name with a space", {}, "buffer_async_group_begin", {S("my saves")},
         "Group name should not contain whitespace or slash characters."},
        {"a name with a slash", {}, "buffer_async_group_begin", {S("a/b")},
         "Group name should not contain whitespace or slash characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, args] : c.before) EXPECT_TRUE(Raised(name, args).empty()) << name;
        EXPECT_EQ(Raised(c.call, c.args), c.message);
        AsyncSaveLoad_Reset();
        // A dropped pending load gives its buffer back.
        EXPECT_EQ(Buffer_GetFromIndex(Ref_Index(buffer.get()))->RefCount(), 0);
    }
    // The empty group stays open until it is ended or reset.
    Call("buffer_async_group_begin", {S("g")});
    Raised("buffer_async_group_end");
    EXPECT_TRUE(AsyncGroup_IsOpen());
    EXPECT_EQ(Raised("buffer_async_group_begin", {S("h")}), "only one buffer group at a time");
    EXPECT_TRUE(Step().empty());
}

TEST_F(AsyncSaveLoadTest, AGroupLoadMixingBundleAndSaveAreaIsRefusedAndUndone)
{
    sandboxtest::WriteFile(game / "bundled.dat", "b");
    sandboxtest::WriteFile(save / "mixed" / "saved.dat", "s");
    Value first = BufferWith("");
    Value second = BufferWith("");
    Call("buffer_async_group_begin", {S("mixed")});
    Call("buffer_load_async", {first, S("saved.dat"), R(0), R(-1)});
    Call("buffer_load_async", {second, S("bundled.dat"), R(0), R(-1)});
    EXPECT_EQ(Raised("buffer_async_group_end"), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_NE(TakeConsole().find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos);
    EXPECT_FALSE(AsyncGroup_IsOpen());
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(Deletable(first));
    EXPECT_TRUE(Deletable(second));
}

TEST_F(AsyncSaveLoadTest, AGroupLoadReadsFromTheGroupFolder)
{
    sandboxtest::WriteFile(save / "slot2" / "one.dat", "1");
    sandboxtest::WriteFile(save / "slot2" / "two.dat", "22");
    Value one = BufferWith("");
    Value two = BufferWith("");
    Call("buffer_async_group_begin", {S("slot2")});
    Call("buffer_load_async", {one, S("one.dat"), R(0), R(-1)});
    Call("buffer_load_async", {two, S("two.dat"), R(0), R(-1)});
    const double id = Real(Call("buffer_async_group_end"));
    EXPECT_NE(TakeConsole().find("LOAD: numFiles 2, numBundleFiles 0\n"), std::string::npos);
    std::vector<SaveLoadEvent> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(Contents(one), "1");
    EXPECT_EQ(Contents(two), "22");
    EXPECT_TRUE(Deletable(one));
}

}  // namespace
