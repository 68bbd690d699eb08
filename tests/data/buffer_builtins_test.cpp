#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_graphics.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_roots.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "support/runtime_fixture.h"

namespace fs = std::filesystem;
using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

std::string s_console;
void CaptureConsole(const char* text) { s_console += text; }

Value BufferRef(int32_t index) { return Value::Ref(REFTYPE_BUFFER, index); }

// Each test starts from an empty buffer table and a fresh built-in table, so
// that indices and capacities count from the start.
class BufferBuiltinsTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Buffer_FreeTable();
        Function_Clear();
        Buffer_InitLocks();
        s_console.clear();
        DebugOverlay_SetOutputHook(CaptureConsole);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        BufferGraphics_SetInterface(nullptr);
        Buffer_FreeTable();
        Function_Clear();
        RuntimeTest::TearDown();
    }

    // Calls a registered built-in by name, so that it runs as itself.
    static Value Call(const char* name, std::initializer_list<Value> arguments)
    {
        return CallByName(name, std::vector<Value>(arguments));
    }

    static Value Create(int32_t size, int32_t type, int32_t alignment = 1)
    {
        return Call("buffer_create", {Value::Real(size), Value::Real(type), Value::Real(alignment)});
    }

    static int32_t IndexOf(const Value& ref)
    {
        EXPECT_EQ(ref.kind(), VALUE_REF);
        EXPECT_EQ(Ref_TypeCode(ref.get()), REFTYPE_BUFFER);
        return Ref_Index(ref.get());
    }

    static std::vector<uint8_t> Bytes(int32_t index)
    {
        IBuffer* b = Buffer_GetFromIndex(index);
        return std::vector<uint8_t>(b->Data(), b->Data() + b->Size());
    }

    static void Fill(int32_t index, const std::vector<uint8_t>& bytes)
    {
        IBuffer* b = Buffer_GetFromIndex(index);
        std::memcpy(b->Data(), bytes.data(), bytes.size());
        b->RaiseUsedSize(static_cast<int64_t>(bytes.size()));
    }
};

TEST_F(BufferBuiltinsTest, RegistrationAddsTheBuiltInsInOrder)
{
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"buffer_create", 3}, {"buffer_delete", 1}, {"buffer_write", 3}, {"buffer_read", 2},
        {"buffer_peek", 3}, {"buffer_poke", 4}, {"buffer_seek", 3}, {"buffer_tell", 1},
        {"buffer_get_size", 1}, {"buffer_get_used_size", 1}, {"buffer_set_used_size", 2}, {"buffer_get_type", 1},
        {"buffer_get_alignment", 1}, {"buffer_exists", 1}, {"buffer_get_address", 1}, {"buffer_sizeof", 1},
        {"buffer_resize", 2}, {"buffer_fill", 5}, {"buffer_copy", 5}, {"buffer_copy_stride", 8},
        {"buffer_save", 2}, {"buffer_save_ext", 4}, {"buffer_load", 1}, {"buffer_load_ext", 3},
        {"buffer_load_partial", 5}, {"buffer_md5", 3}, {"buffer_sha1", 3}, {"buffer_crc32", 3},
        {"buffer_base64_encode", 3}, {"buffer_base64_decode", 1}, {"buffer_base64_decode_ext", 3},
        {"buffer_compress", 3}, {"buffer_decompress", 1}, {"buffer_get_surface", 3},
        {"buffer_get_surface_depth", 3}, {"buffer_set_surface", 3}, {"buffer_set_surface_depth", 3},
        {"buffer_create_from_vertex_buffer", 3}, {"buffer_create_from_vertex_buffer_ext", 5},
        {"buffer_copy_from_vertex_buffer", 5},
    };
    ASSERT_EQ(Function_Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetDetails(i, &name, &function, &count);
        EXPECT_EQ(std::make_pair(std::string(name), count), expected[static_cast<size_t>(i)]);
        EXPECT_NE(function, nullptr);
    }
}

TEST_F(BufferBuiltinsTest, IndicesAndCapacityGrowAndFreedIndicesAreReused)
{
    EXPECT_EQ(IndexOf(Create(4, buffer_fixed)), 0);
    int32_t last = 0;
    int32_t capacity = 0;
    EXPECT_EQ(Buffer_Count(&last, &capacity), 1);
    EXPECT_EQ(capacity, 32);
    for (int i = 1; i < 32; ++i) Create(4, buffer_grow);
    EXPECT_EQ(IndexOf(Create(4, buffer_fixed)), 32);
    EXPECT_EQ(Buffer_Count(&last, &capacity), 33);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(capacity, 64);

    Call("buffer_delete", {BufferRef(5)});
    Call("buffer_delete", {Value::Real(5)});  // already gone: nothing happens
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), 32);
    EXPECT_EQ(IndexOf(Create(1, buffer_wrap)), 5);
    EXPECT_EQ(Buffer_GetFromIndex(5)->Type(), buffer_wrap);
    // The lowest free index first, however the holes were made.
    Call("buffer_delete", {BufferRef(20)});
    Call("buffer_delete", {BufferRef(7)});
    EXPECT_EQ(IndexOf(Create(1, buffer_grow)), 7);
    EXPECT_EQ(IndexOf(Create(1, buffer_grow)), 20);
    EXPECT_EQ(IndexOf(Create(1, buffer_grow)), 33);

    Buffer_DeleteAll();
    EXPECT_EQ(Buffer_Count(&last, &capacity), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(capacity, 64);
    EXPECT_EQ(IndexOf(Create(4, buffer_fixed)), 0) << "and from 0 again once all are gone";
}

TEST_F(BufferBuiltinsTest, CreateChecksSizeAlignmentAndType)
{
    EXPECT_EQ(Buffer_GetFromIndex(IndexOf(Create(0, buffer_grow)))->Size(), 0u);
    EXPECT_EQ(Buffer_GetFromIndex(IndexOf(Create(8, buffer_fixed, 1024)))->Alignment(), 1024);
    EXPECT_EQ(IndexOf(Create(8, buffer_fast)), 2);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_GetFromIndex(2)), nullptr);

    const struct {
        int32_t size, type, alignment;
        const char* message;
    } refused[] = {
        {8, buffer_fixed, 1025, "buffer_create: Illegal alignment size 1025"},
        {8, buffer_fixed, 0, "buffer_create: Illegal alignment size 0"},
        {-1, buffer_fixed, 1, "buffer_create: Illegal size -1"},
        {8, 7, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
    };
    for (const auto& r : refused) {
        Value result;
        EXPECT_EQ(RaisedMessage([&] { result = Create(r.size, r.type, r.alignment); }), r.message);
    }
    // No index was used up by the refusals.
    EXPECT_EQ(IndexOf(Create(1, buffer_fixed)), 3);
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), 4);
}

TEST_F(BufferBuiltinsTest, ABufferInUseCannotBeDeleted)
{
    int32_t index = IndexOf(Create(4, buffer_fixed));
    Buffer_GetFromIndex(index)->AddRef();
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_delete", {BufferRef(index)}); }),
              "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_GetFromIndex(index), nullptr);
    Buffer_GetFromIndex(index)->ReleaseRef();
    Call("buffer_delete", {BufferRef(index)});
    EXPECT_EQ(Buffer_GetFromIndex(index), nullptr);
}

TEST_F(BufferBuiltinsTest, BufferArgumentsAreChecked)
{
    Create(4, buffer_fixed);
    Create(4, buffer_fixed);
    Call("buffer_delete", {BufferRef(1)});
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_get_size", {BufferRef(1)}); }), "Illegal Buffer Index 1");
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_get_size", {BufferRef(40)}); }),
              "buffer_get_size argument 1 invalid reference to (buffer) - requested 40 max is 32");
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_delete", {BufferRef(-1)}); }),
              "buffer_delete argument 1 invalid reference to (buffer) - requested -1 max is 32");
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_compress", {BufferRef(1), Value::Real(0), Value::Real(-1)}); }),
              "Error in buffer_compress(): Illegal Buffer Index");
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_decompress", {BufferRef(1)}); }),
              "Error in buffer_decompress(): Illegal Buffer Index");

    // The quiet queries answer -1 or false for anything that names no buffer.
    for (const Value& argument : {BufferRef(1), BufferRef(99), Value::Real(-1), Value::String("abc"),
                                  Value::Undefined(), Value::Ref(REFTYPE_DS_MAP, 0)}) {
        EXPECT_EQ(Call("buffer_get_type", {argument})->real, -1.0);
        EXPECT_EQ(Call("buffer_get_alignment", {argument})->real, -1.0);
        Value exists = Call("buffer_exists", {argument});
        EXPECT_EQ(exists.kind(), VALUE_BOOL);
        EXPECT_EQ(exists->real, 0.0);
    }
    EXPECT_EQ(Call("buffer_get_type", {Value::String("0")})->real, buffer_fixed);
    EXPECT_EQ(Call("buffer_exists", {Value::Int64(0)})->real, 1.0);
}

TEST_F(BufferBuiltinsTest, WriteReadPeekAndPoke)
{
    Value buffer = Create(8, buffer_fixed);
    EXPECT_EQ(Call("buffer_write", {buffer, Value::Real(buffer_u16), Value::Real(513)})->real, 0.0);
    EXPECT_EQ(Call("buffer_write", {buffer, Value::Real(buffer_f64), Value::Real(1)})->real, -2.0);
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_write", {buffer, Value::Real(buffer_string), Value::Undefined()}); }),
              "buffer_write: argument 3 incorrect type (undefined) expecting a Number (KVGR)");
    EXPECT_EQ(Call("buffer_tell", {buffer})->real, 2.0);
    EXPECT_EQ(Call("buffer_get_used_size", {buffer})->real, 2.0);

    EXPECT_EQ(Call("buffer_seek", {buffer, Value::Real(buffer_seek_start), Value::Real(0)})->real, 0.0);
    Value read = Call("buffer_read", {buffer, Value::Real(buffer_u16)});
    EXPECT_EQ(read.kind(), VALUE_INT32);
    EXPECT_EQ(read->i32, 513);
    Call("buffer_seek", {buffer, Value::Real(buffer_seek_end), Value::Real(1)});
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_read", {buffer, Value::Real(buffer_u16)}); }),
              "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(Call("buffer_read", {buffer, Value::Real(77)})->real, 0.0);

    Call("buffer_poke", {buffer, Value::Real(6), Value::Real(buffer_u16), Value::Real(0xFFFF)});
    EXPECT_EQ(Call("buffer_peek", {buffer, Value::Real(6), Value::Real(buffer_u16)})->i32, 0xFFFF);
    EXPECT_EQ(Call("buffer_peek", {buffer, Value::Real(7), Value::Real(buffer_u16)}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("buffer_get_used_size", {buffer})->real, 8.0);
    EXPECT_EQ(Call("buffer_sizeof", {Value::Real(buffer_u64)})->real, 8.0);

    Value address = Call("buffer_get_address", {buffer});
    EXPECT_EQ(address.kind(), VALUE_PTR);
    EXPECT_EQ(address->ptr, Buffer_GetFromIndex(IndexOf(buffer))->Data());
}

TEST_F(BufferBuiltinsTest, TheUsedSizeOnlyRises)
{
    Value buffer = Create(16, buffer_fixed);
    Call("buffer_set_used_size", {buffer, Value::Real(10)});
    for (auto [asked, used] : std::vector<std::pair<int, int>>{{0, 10}, {12, 12}, {20, 16}}) {
        Call("buffer_set_used_size", {buffer, Value::Real(asked)});
        EXPECT_EQ(Call("buffer_get_used_size", {buffer})->real, used) << asked;
    }
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_set_used_size", {buffer, Value::Real(-1)}); }),
              "Illegal size passed to buffer_set_used_size -1");
}

TEST_F(BufferBuiltinsTest, CopyAndFill)
{
    Value source = Create(4, buffer_fixed);
    Value destination = Create(0, buffer_grow);
    Fill(IndexOf(source), {1, 2, 3});
    Call("buffer_copy", {source, Value::Real(1), Value::Real(8), destination, Value::Real(2)});
    EXPECT_EQ(Bytes(IndexOf(destination)), (std::vector<uint8_t>{0, 0, 2, 3, 0}));
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_copy", {source, Value::Real(0), Value::Real(1), source, Value::Real(0)}); }),
              "Source and Destination buffers can't be the same");
    Value gone = Create(1, buffer_fixed);
    Call("buffer_delete", {gone});
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_copy", {gone, Value::Real(0), Value::Real(1), source, Value::Real(0)}); }),
              "Illegal Source Buffer Index 2");
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_copy", {source, Value::Real(0), Value::Real(1), gone, Value::Real(0)}); }),
              "Illegal Destination Buffer Index 2");

    Value filled = Create(6, buffer_fixed, 2);
    Call("buffer_fill", {filled, Value::Real(0), Value::Real(buffer_u8), Value::Real(9), Value::Real(-1)});
    EXPECT_EQ(Bytes(IndexOf(filled)), (std::vector<uint8_t>{9, 0, 9, 0, 9, 0}));
    Call("buffer_resize", {filled, Value::Real(2)});
    EXPECT_EQ(Call("buffer_get_size", {filled})->real, 2.0);
}

TEST_F(BufferBuiltinsTest, CopyStrideStopsOutsideAFixedSourceAndWrapsAWrapSource)
{
    Value fixed = Create(5, buffer_fixed);
    Value wrap = Create(5, buffer_wrap);
    Fill(IndexOf(fixed), {1, 2, 3, 4, 5});
    Fill(IndexOf(wrap), {1, 2, 3, 4, 5});
    auto stride = [&](const Value& source, const Value& destination) {
        Call("buffer_copy_stride", {source, Value::Real(1), Value::Real(2), Value::Real(3), Value::Real(3),
                                    destination, Value::Real(0), Value::Real(2)});
    };
    Value a = Create(8, buffer_fixed);
    stride(fixed, a);  // blocks from 1, 4, 7: the second stops at offset 5
    EXPECT_EQ(Bytes(IndexOf(a)), (std::vector<uint8_t>{2, 3, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Call("buffer_get_used_size", {a})->real, 3.0);
    Value b = Create(8, buffer_fixed);
    stride(wrap, b);
    EXPECT_EQ(Bytes(IndexOf(b)), (std::vector<uint8_t>{2, 3, 5, 1, 3, 4, 0, 0}));
    Value c = Create(2, buffer_grow);
    stride(wrap, c);  // grows to the end of the last block first
    EXPECT_EQ(Bytes(IndexOf(c)), (std::vector<uint8_t>{2, 3, 5, 1, 3, 4}));

    EXPECT_EQ(RaisedMessage([&] {
                  Call("buffer_copy_stride", {fixed, Value::Real(0), Value::Real(-1), Value::Real(1), Value::Real(1),
                                              a, Value::Real(0), Value::Real(1)});
              }),
              "Size cannot be a negative number");
    EXPECT_EQ(RaisedMessage([&] {
                  Call("buffer_copy_stride", {fixed, Value::Real(0), Value::Real(1), Value::Real(1), Value::Real(-1),
                                              a, Value::Real(0), Value::Real(1)});
              }),
              "Count cannot be a negative number");
    EXPECT_EQ(RaisedMessage([&] {
                  Call("buffer_copy_stride", {fixed, Value::Real(0), Value::Real(1), Value::Real(1), Value::Real(1),
                                              Value::Real(30), Value::Real(0), Value::Real(1)});
              }),
              "Illegal Destination Buffer Index 30");
}

TEST_F(BufferBuiltinsTest, DigestsAndBase64)
{
    Value buffer = Create(3, buffer_fixed);
    Fill(IndexOf(buffer), {'a', 'b', 'c'});
    EXPECT_EQ(Call("buffer_crc32", {buffer, Value::Real(0), Value::Real(-1)})->real, 3403398717.0);
    EXPECT_STREQ(RValue_TextOrEmpty(Call("buffer_md5", {buffer, Value::Real(0), Value::Real(3)}).get()),
                 "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(RValue_TextOrEmpty(Call("buffer_sha1", {buffer, Value::Real(0), Value::Real(3)}).get()),
                 "a9993e364706816aba3e25717850c26c9cd0d89d");
    Value text = Call("buffer_base64_encode", {buffer, Value::Real(0), Value::Real(-1)});
    EXPECT_STREQ(RValue_TextOrEmpty(text.get()), "YWJj");

    Value decoded = Call("buffer_base64_decode", {Value::String("YWI")});
    int32_t index = IndexOf(decoded);
    EXPECT_EQ(Bytes(index), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(Buffer_GetFromIndex(index)->Type(), buffer_grow);
    EXPECT_EQ(Buffer_GetFromIndex(index)->Alignment(), 1);
    EXPECT_EQ(IndexOf(Call("buffer_base64_decode", {Value::String("!!")})), -1);
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), 2);

    Call("buffer_base64_decode_ext", {buffer, Value::String("eg=="), Value::Real(2)});
    EXPECT_EQ(Bytes(IndexOf(buffer)), (std::vector<uint8_t>{'a', 'b', 'z'}));
}

TEST_F(BufferBuiltinsTest, CompressedBuffersKeepTheSourcesTypeAndAlignment)
{
    for (int32_t type : {buffer_fixed, buffer_fast}) {
        Value source = Create(64, type, 4);
        std::vector<uint8_t> bytes(64);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / 8);
        Fill(IndexOf(source), bytes);

        Value packed = Call("buffer_compress", {source, Value::Real(0), Value::Real(-1)});
        IBuffer* p = Buffer_GetFromIndex(IndexOf(packed));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Type(), type);
        EXPECT_EQ(p->Alignment(), 4);
        EXPECT_EQ(p->UsedSize(), static_cast<int32_t>(p->Size()));

        Value restored = Call("buffer_decompress", {packed});
        EXPECT_EQ(Bytes(IndexOf(restored)), bytes);
    }
    Value junk = Create(4, buffer_fixed);
    Fill(IndexOf(junk), {1, 2, 3, 4});
    EXPECT_EQ(IndexOf(Call("buffer_decompress", {junk})), -1);
    EXPECT_NE(s_console.find("inflate failed with error:"), std::string::npos);
    Value empty = Create(4, buffer_fixed);
    EXPECT_EQ(IndexOf(Call("buffer_compress", {empty, Value::Real(0), Value::Real(-1)})), -1);
}

// The graphics device's side of surfaces and vertex buffers, faked.
struct FakeGraphics {
    static inline std::vector<uint8_t> pixels;  // surface 3: 2 rows of 2 pixels of 4 bytes
    static inline std::vector<uint8_t> vertices = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    static inline bool frozen = false;

    static bool Exists(int32_t surface) { return surface == 3; }
    static bool Layout(int32_t, bool, int32_t* rowBytes, int32_t* rows)
    {
        *rowBytes = 2 * SurfaceFormat_GetPixelSize(6);
        *rows = 2;
        return true;
    }
    static uint8_t* Read(int32_t, bool)
    {
        auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(pixels.size(), __FILE__, __LINE__, false));
        std::memcpy(block, pixels.data(), pixels.size());
        return block;
    }
    static bool Write(int32_t, bool, const uint8_t* data)
    {
        pixels.assign(data, data + 16);
        return true;
    }
    static bool VertexBuffer(int32_t index, BufferVertexBufferView* out)
    {
        if (index != 0) return false;
        *out = {vertices.data(), 3, 1, frozen};
        return true;
    }
    static bool VertexSize(int32_t format, int32_t* size)
    {
        *size = 4;
        return format == 1;
    }
    static void Install()
    {
        pixels.assign(16, 0);
        for (size_t i = 0; i < 16; ++i) pixels[i] = static_cast<uint8_t>(i + 1);
        frozen = false;
        BufferGraphicsInterface graphics{Exists, Layout, Read, Write, VertexBuffer, VertexSize};
        BufferGraphics_SetInterface(&graphics);
    }
};

TEST_F(BufferBuiltinsTest, SurfacesMoveThroughTheGraphicsInterface)
{
    Value buffer = Create(20, buffer_fixed);
    Value surface = Value::Ref(REFTYPE_SURFACE, 3);
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_get_surface", {buffer, surface, Value::Real(0)}); }),
              "surface does not exist 3");

    FakeGraphics::Install();
    Call("buffer_get_surface", {buffer, surface, Value::Real(2)});
    std::vector<uint8_t> bytes = Bytes(IndexOf(buffer));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 18), FakeGraphics::pixels);
    EXPECT_EQ(Call("buffer_tell", {buffer})->real, 18.0);

    Fill(IndexOf(buffer), std::vector<uint8_t>(20, 0xEE));
    Call("buffer_set_surface", {buffer, surface, Value::Real(4)});  // 4 + 16 fits
    EXPECT_EQ(FakeGraphics::pixels, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(Call("buffer_set_surface_depth", {buffer, surface, Value::Real(5)})->real, 0.0);  // does not fit
    EXPECT_EQ(RaisedMessage([&] { Call("buffer_set_surface", {buffer, Value::Ref(REFTYPE_SURFACE, 4), Value::Real(0)}); }),
              "surface does not exist 4");
}

TEST_F(BufferBuiltinsTest, VertexBuffersBecomeBuffers)
{
    Value vertexBuffer = Value::Ref(REFTYPE_VERTEX_BUFFER, 0);
    EXPECT_EQ(RaisedMessage([&] {
                  Call("buffer_create_from_vertex_buffer", {vertexBuffer, Value::Real(buffer_fixed), Value::Real(1)});
              }),
              "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
    FakeGraphics::Install();
    Value whole = Call("buffer_create_from_vertex_buffer", {vertexBuffer, Value::Real(buffer_fixed), Value::Real(1)});
    EXPECT_EQ(Bytes(IndexOf(whole)), FakeGraphics::vertices);

    Value part = Call("buffer_create_from_vertex_buffer_ext",
                      {vertexBuffer, Value::Real(buffer_grow), Value::Real(1), Value::Real(1), Value::Real(9)});
    EXPECT_EQ(Bytes(IndexOf(part)), (std::vector<uint8_t>{20, 21, 22, 23, 30, 31, 32, 33}));

    const struct {
        std::vector<Value> arguments;
        const char* message;
    } refused[] = {
        {{vertexBuffer, Value::Real(0), Value::Real(2048), Value::Real(0), Value::Real(1)},
         "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
        {{vertexBuffer, Value::Real(0), Value::Real(1), Value::Real(0), Value::Real(0)},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {{vertexBuffer, Value::Real(0), Value::Real(1), Value::Real(3), Value::Real(1)},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(RaisedMessage([&] {
                      Call("buffer_create_from_vertex_buffer_ext",
                           {r.arguments[0], r.arguments[1], r.arguments[2], r.arguments[3], r.arguments[4]});
                  }),
                  r.message);
    }

    Value destination = Create(6, buffer_wrap);
    Call("buffer_copy_from_vertex_buffer", {vertexBuffer, Value::Real(2), Value::Real(5), destination, Value::Real(4)});
    EXPECT_EQ(Bytes(IndexOf(destination)), (std::vector<uint8_t>{32, 33, 0, 0, 30, 31}));
    FakeGraphics::frozen = true;
    EXPECT_EQ(RaisedMessage([&] {
                  Call("buffer_copy_from_vertex_buffer",
                       {vertexBuffer, Value::Real(0), Value::Real(1), destination, Value::Real(0)});
              }),
              "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}

class BufferFileBuiltinsTest : public BufferBuiltinsTest {
protected:
    void SetUp() override
    {
        BufferBuiltinsTest::SetUp();
        char pattern[] = "/tmp/brennik-bufferfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        fs::create_directories(root / "game");
        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory((root / "save").c_str());
        FileRoots_OverrideBundleDirectory((root / "game").c_str());
    }
    void TearDown() override
    {
        FileRoots_Reset();
        fs::remove_all(root);
        BufferBuiltinsTest::TearDown();
    }
    fs::path root;
};

TEST_F(BufferFileBuiltinsTest, SaveAndLoadWholeBuffers)
{
    Value buffer = Create(16, buffer_fixed);
    Fill(IndexOf(buffer), {5, 6, 7, 8});
    EXPECT_EQ(Call("buffer_save", {buffer, Value::String("saves/one.bin")})->real, 0.0);
    EXPECT_EQ(fs::file_size(root / "save/saves/one.bin"), 4u);
    Call("buffer_save_ext", {buffer, Value::String("two.bin"), Value::Real(1), Value::Real(2)});
    EXPECT_EQ(fs::file_size(root / "save/two.bin"), 2u);

    Value loaded = Call("buffer_load", {Value::String("saves\\one.bin")});
    int32_t index = IndexOf(loaded);
    EXPECT_EQ(Bytes(index), (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(Buffer_GetFromIndex(index)->UsedSize(), 4);
    EXPECT_EQ(Buffer_GetFromIndex(index)->Position(), 0u);
    EXPECT_EQ(Buffer_GetFromIndex(index)->Type(), buffer_grow);

    Value target = Create(6, buffer_fixed);
    Call("buffer_load_ext", {target, Value::String("saves/one.bin"), Value::Real(3)});
    EXPECT_EQ(Bytes(IndexOf(target)), (std::vector<uint8_t>{0, 0, 0, 5, 6, 7}));
    Call("buffer_load_partial", {target, Value::String("saves/one.bin"), Value::Real(2), Value::Real(1), Value::Real(0)});
    EXPECT_EQ(Bytes(IndexOf(target)), (std::vector<uint8_t>{7, 0, 0, 5, 6, 7}));

    int32_t before = Buffer_Count(nullptr, nullptr);
    Value missing = Call("buffer_load", {Value::String("nothing.bin")});
    EXPECT_EQ(missing.kind(), VALUE_REAL);
    EXPECT_EQ(missing->real, -1.0);
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), before);
    EXPECT_NE(s_console.find("ERROR!!! :: Failed to open file: nothing.bin for buffer_load()\n"), std::string::npos);
}

}  // namespace
