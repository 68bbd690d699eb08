#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_codecs.h"
#include "data/files/file_roots.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"
#include "support/runtime_fixture.h"

namespace fs = std::filesystem;
using brennik::test::Value;

namespace {

std::string s_console;
void CaptureConsole(const char* text) { s_console += text; }

class BufferTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        s_console.clear();
        DebugOverlay_SetOutputHook(CaptureConsole);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        Buffer_SetDecompressLimit(1u << 30);
        RuntimeTest::TearDown();
    }

    static std::unique_ptr<IBuffer> Make(int32_t size, int32_t type, int32_t alignment = 1)
    {
        if (type == buffer_fast) return std::make_unique<Buffer_Fast>(size, type, alignment);
        return std::make_unique<Buffer_Standard>(size, type, alignment);
    }

    static std::vector<uint8_t> Bytes(const IBuffer& b)
    {
        return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
    }

    static void Put(IBuffer& b, const std::vector<uint8_t>& bytes)
    {
        std::memcpy(b.Data(), bytes.data(), bytes.size());
        b.RaiseUsedSize(static_cast<int64_t>(bytes.size()));
    }

    static int32_t WriteValue(IBuffer& b, int32_t type, Value v) { return b.Write(type, v.get()); }
};

// --- Alignment, wrap and growth ---

TEST_F(BufferTest, SingleValuesMoveToTheAlignmentFirst)
{
    auto b = Make(16, buffer_fixed, 4);
    b->Seek(buffer_seek_start, 1);
    EXPECT_EQ(WriteValue(*b, buffer_u16, Value::Real(0x1234)), BUFFER_OK);
    EXPECT_EQ(b->Data()[4], 0x34);
    EXPECT_EQ(b->Data()[5], 0x12);
    EXPECT_EQ(b->Position(), 6u);

    b->Seek(buffer_seek_start, 1);
    Value v;
    EXPECT_EQ(b->Read(buffer_u16, v.get()), BUFFER_OK);
    EXPECT_EQ(v.kind(), VALUE_INT32);
    EXPECT_EQ(v->i32, 0x1234);
    EXPECT_EQ(b->Position(), 6u);

    // Bytes and texts are aligned too.
    auto c = Make(16, buffer_fixed, 4);
    WriteValue(*c, buffer_u8, Value::Real(1));
    WriteValue(*c, buffer_u8, Value::Real(2));
    EXPECT_EQ(c->Position(), 5u);
    WriteValue(*c, buffer_string, Value::String("hi"));
    EXPECT_EQ(Bytes(*c), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c->UsedSize(), 11);
}

TEST_F(BufferTest, WrapBuffersKeepValuesAlignedInTheEndlessStream)
{
    auto b = Make(10, buffer_wrap, 4);
    for (uint32_t v : {0x11111111u, 0x22222222u, 0x33333333u})
        EXPECT_EQ(WriteValue(*b, buffer_u32, Value::Real(v)), BUFFER_OK);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{0x33, 0x33, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33}));
    EXPECT_EQ(b->Position(), 2u);
    EXPECT_EQ(b->WrapPhase(), 2);
    EXPECT_EQ(b->UsedSize(), 10);
    // Offset 2 is logical offset 12, a multiple of 4.
    WriteValue(*b, buffer_u8, Value::Real(0xAB));
    EXPECT_EQ(b->Data()[2], 0xAB);
    EXPECT_EQ(b->Position(), 3u);

    // Reading from the start of the stream gives the values back.
    b->Seek(buffer_seek_start, 0);
    b->Poke(2, buffer_u8, Value::Real(0).get());
    Value v;
    b->Read(buffer_u32, v.get());
    b->Read(buffer_u32, v.get());
    b->Read(buffer_u32, v.get());
    EXPECT_EQ(v->i64, 0x33333333);
    EXPECT_EQ(b->Position(), 2u);
}

TEST_F(BufferTest, GrowBuffersDoubleUntilTheValueFits)
{
    auto b = Make(0, buffer_grow);
    WriteValue(*b, buffer_u8, Value::Real(7));
    EXPECT_EQ(b->Size(), 4u);
    auto c = Make(0, buffer_grow);
    WriteValue(*c, buffer_f64, Value::Real(1.5));
    EXPECT_EQ(c->Size(), 8u);
    WriteValue(*c, buffer_string, Value::String("0123456789"));
    EXPECT_EQ(c->Size(), 32u);
    EXPECT_EQ(c->UsedSize(), 19);

    // Block writes grow to at least twice the size.
    auto d = Make(10, buffer_grow);
    d->Seek(buffer_seek_start, 8);
    uint8_t three[3] = {1, 2, 3};
    EXPECT_EQ(d->WriteBytes(buffer_u8, three, 3), BUFFER_OK);
    EXPECT_EQ(d->Size(), 20u);
    EXPECT_EQ(d->WriteBytes(buffer_u16, three, 3), BUFFER_TYPE_REFUSED);
}

TEST_F(BufferTest, FixedAndFastBuffersRefuseAtTheEnd)
{
    auto b = Make(3, buffer_fixed);
    EXPECT_EQ(WriteValue(*b, buffer_u32, Value::Real(1)), BUFFER_FULL);
    EXPECT_EQ(b->UsedSize(), 0);
    b->Poke(0, buffer_u32, Value::Real(0x01020304).get());
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(b->UsedSize(), 0);

    Value v;
    b->Seek(buffer_seek_start, 2);
    EXPECT_EQ(b->Read(buffer_u16, v.get()), BUFFER_ERROR);
    EXPECT_EQ(v.kind(), VALUE_REAL);
    EXPECT_EQ(v->real, -3.0);
    EXPECT_EQ(b->Read(buffer_u8, v.get()), BUFFER_OK);
    EXPECT_EQ(b->Read(buffer_u8, v.get()), BUFFER_ERROR);
    EXPECT_EQ(v->real, -3.0);
    EXPECT_EQ(WriteValue(*b, 14, Value::Real(1)), BUFFER_FULL);
    b->Seek(buffer_seek_start, 0);
    EXPECT_EQ(WriteValue(*b, 14, Value::Real(1)), BUFFER_ERROR);

    auto f = Make(2, buffer_fast);
    EXPECT_EQ(WriteValue(*f, buffer_u16, Value::Real(1)), BUFFER_TYPE_REFUSED);
    EXPECT_EQ(WriteValue(*f, buffer_u8, Value::Real(258)), BUFFER_OK);
    EXPECT_EQ(WriteValue(*f, buffer_u8, Value::Real(3)), BUFFER_OK);
    EXPECT_EQ(WriteValue(*f, buffer_u8, Value::Real(4)), BUFFER_FULL);
    EXPECT_EQ(f->UsedSize(), 2);
    EXPECT_EQ(f->Read(buffer_u8, v.get()), BUFFER_FULL);
    EXPECT_EQ(v->real, 0.0);
    f->Seek(buffer_seek_start, 0);
    EXPECT_EQ(f->Read(buffer_u8, v.get()), BUFFER_OK);
    EXPECT_EQ(v.kind(), VALUE_REAL);
    EXPECT_EQ(v->real, 2.0);
    f->Peek(1, buffer_u8, v.get());
    EXPECT_EQ(v->real, 3.0);
    f->Peek(1, buffer_u16, v.get());
    EXPECT_EQ(v->real, 0.0);
}

TEST_F(BufferTest, AWrapBufferOfSizeZeroIsFullAndEmpty)
{
    auto b = Make(0, buffer_wrap);
    EXPECT_EQ(WriteValue(*b, buffer_u8, Value::Real(1)), BUFFER_FULL);
    Value v;
    EXPECT_EQ(b->Read(buffer_u8, v.get()), BUFFER_ERROR);
    EXPECT_EQ(v->real, -3.0);
    EXPECT_EQ(b->Seek(buffer_seek_relative, 5), 0);
}

// --- Data types ---

TEST_F(BufferTest, EveryDataTypeRoundTrips)
{
    const struct {
        int32_t type;
        Value written;
        uint32_t kind;
        double expected;  // for numbers
        int width;
    } cases[] = {
        {buffer_u8, Value::Real(300), VALUE_INT32, 44, 1},
        {buffer_s8, Value::Real(-1), VALUE_INT32, -1, 1},
        {buffer_u16, Value::Real(65535), VALUE_INT32, 65535, 2},
        {buffer_s16, Value::Real(-2), VALUE_INT32, -2, 2},
        {buffer_u32, Value::Real(4000000000.0), VALUE_INT64, 4000000000.0, 4},
        {buffer_s32, Value::Real(-1), VALUE_INT32, -1, 4},
        {buffer_f16, Value::Real(1.5), VALUE_REAL, 1.5, 2},
        {buffer_f32, Value::Real(0.1), VALUE_REAL, static_cast<double>(0.1f), 4},
        {buffer_f64, Value::Real(M_PI), VALUE_REAL, M_PI, 8},
        {buffer_bool, Value::Bool(true), VALUE_INT32, 1, 1},
        {buffer_u64, Value::Int64(-2), VALUE_INT64, -2, 8},
        {buffer_u8, Value::String("12"), VALUE_INT32, 12, 1},
    };
    for (const auto& c : cases) {
        auto b = Make(16, buffer_fixed);
        Value written = c.written;
        ASSERT_EQ(b->Write(c.type, written.get()), BUFFER_OK) << c.type;
        EXPECT_EQ(b->Position(), static_cast<uint32_t>(c.width)) << c.type;
        EXPECT_EQ(Buffer_GetDataTypeSize(c.type), c.width);
        b->Seek(buffer_seek_start, 0);
        Value read;
        ASSERT_EQ(b->Read(c.type, read.get()), BUFFER_OK) << c.type;
        EXPECT_EQ(read.kind(), c.kind) << c.type;
        double got = read.kind() == VALUE_INT32 ? read->i32 : read.kind() == VALUE_INT64 ? read->i64 : read->real;
        EXPECT_EQ(got, c.expected) << c.type;
    }
    EXPECT_EQ(Buffer_GetDataTypeSize(buffer_string), 0);
    EXPECT_EQ(Buffer_GetDataTypeSize(99), 0);
}

TEST_F(BufferTest, BytesAreLittleEndianAndBoolsReadBackAsStored)
{
    auto b = Make(8, buffer_fixed);
    WriteValue(*b, buffer_u32, Value::Real(0x01020304));
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0, 0}));
    b->Poke(4, buffer_u8, Value::Real(7).get());
    Value v;
    b->Peek(4, buffer_bool, v.get());
    EXPECT_EQ(v.kind(), VALUE_INT32);
    EXPECT_EQ(v->i32, 7);
}

TEST_F(BufferTest, TextsReadUpToTheirNulOrTheEnd)
{
    auto b = Make(8, buffer_fixed);
    WriteValue(*b, buffer_string, Value::String("ab"));
    WriteValue(*b, buffer_text, Value::String("cdefg"));
    EXPECT_EQ(b->Position(), 8u);
    EXPECT_EQ(b->UsedSize(), 8);
    b->Seek(buffer_seek_start, 0);
    Value v;
    b->Read(buffer_string, v.get());
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "ab");
    // No NUL before the end: the rest of the data, and the cursor past it.
    b->Read(buffer_text, v.get());
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "cdefg");
    EXPECT_EQ(b->Position(), 9u);

    b->Peek(1, buffer_string, v.get());
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "b");
    EXPECT_EQ(WriteValue(*b, buffer_text, Value::String("x")), BUFFER_FULL);

    b->Seek(buffer_seek_start, 0);
    EXPECT_EQ(b->WriteString("xy"), BUFFER_OK);
    b->Seek(buffer_seek_start, 0);
    char* text = b->ReadString();
    EXPECT_STREQ(text, "xy");
    MemoryManager_Free(text);
}

// --- Seek, peek and poke ---

TEST_F(BufferTest, SeekFollowsItsBase)
{
    auto b = Make(10, buffer_fixed);
    EXPECT_EQ(b->Seek(buffer_seek_end, 0), 10);
    EXPECT_EQ(b->Seek(buffer_seek_end, 3), 7);
    EXPECT_EQ(b->Seek(buffer_seek_end, 50), 0);
    EXPECT_EQ(b->Seek(buffer_seek_relative, -5), 0);
    EXPECT_EQ(b->Seek(buffer_seek_relative, 25), 25);  // not limited upward
    EXPECT_EQ(b->Seek(buffer_seek_start, -4), 0);
    EXPECT_EQ(b->Seek(7, 3), 0);

    // A wrap buffer counts laps back and forth, and its phase follows them.
    auto w = Make(10, buffer_wrap, 4);
    EXPECT_EQ(w->Seek(buffer_seek_relative, 23), 3);
    EXPECT_EQ(w->WrapPhase(), 0);  // two laps of 10: 20 mod 4
    EXPECT_EQ(w->Seek(buffer_seek_relative, 10), 3);
    EXPECT_EQ(w->WrapPhase(), 2);
    EXPECT_EQ(w->Seek(buffer_seek_relative, -4), 9);
    EXPECT_EQ(w->WrapPhase(), 0);
    w->Seek(buffer_seek_relative, 2);
    EXPECT_EQ(w->Position(), 1u);
    EXPECT_EQ(w->WrapPhase(), 2);
    EXPECT_EQ(w->Seek(buffer_seek_start, 0), 0);
    EXPECT_EQ(w->WrapPhase(), 0);
}

TEST_F(BufferTest, PeekAndPokeUseAbsoluteOffsets)
{
    auto w = Make(4, buffer_wrap);
    w->Poke(6, buffer_u16, Value::Real(0xBEEF).get());  // offset 2
    w->Poke(3, buffer_u16, Value::Real(0x1122).get());  // crosses the end
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{0x11, 0, 0xEF, 0x22}));
    EXPECT_EQ(w->UsedSize(), 4);
    EXPECT_EQ(w->Position(), 0u);
    Value v;
    w->Peek(7, buffer_u16, v.get());
    EXPECT_EQ(v->i32, 0x1122);

    auto f = Make(4, buffer_fixed, 4);
    Value untouched = Value::String("unchanged");
    f->Peek(3, buffer_u16, untouched.get());
    f->Peek(-1, buffer_u8, untouched.get());
    EXPECT_STREQ(RValue_TextOrEmpty(untouched.get()), "unchanged");
    f->Peek(0, 42, untouched.get());
    EXPECT_EQ(untouched.kind(), VALUE_REAL);
    f->Poke(1, buffer_u16, Value::Real(0x0102).get());  // no alignment
    EXPECT_EQ(Bytes(*f), (std::vector<uint8_t>{0, 2, 1, 0}));
    EXPECT_EQ(f->UsedSize(), 3);
}

// --- Block operations ---

TEST_F(BufferTest, ResizeKeepsTheBytesAndZeroFillsTheRest)
{
    auto b = Make(4, buffer_fixed, 8);
    Put(*b, {1, 2, 3, 4});
    b->Seek(buffer_seek_start, 3);
    b->Resize(6);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->Data()) % 8, 0u);
    EXPECT_EQ(b->Position(), 3u);
    b->Resize(2);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b->Position(), 0u);
    EXPECT_EQ(b->UsedSize(), 2);
    b->Resize(-1);
    EXPECT_EQ(b->Size(), 2u);
}

TEST_F(BufferTest, CopyMemoryFollowsTheDestinationsType)
{
    const uint8_t src[5] = {1, 2, 3, 4, 5};
    auto grow = Make(2, buffer_grow);
    EXPECT_EQ(Buffer_CopyMemory(grow.get(), src, 5, 1, -1, 3, true, false, false), 7);
    EXPECT_EQ(Bytes(*grow), (std::vector<uint8_t>{0, 0, 0, 2, 3, 4, 5}));
    EXPECT_EQ(grow->UsedSize(), 7);

    auto fixed = Make(4, buffer_fixed);
    EXPECT_EQ(Buffer_CopyMemory(fixed.get(), src, 5, 0, 5, 2, true, false, false), 4);
    EXPECT_EQ(Bytes(*fixed), (std::vector<uint8_t>{0, 0, 1, 2}));
    EXPECT_EQ(Buffer_CopyMemory(fixed.get(), src, 5, 0, 5, 4, false, false, false), -1);

    auto wrap = Make(4, buffer_wrap);
    EXPECT_EQ(Buffer_CopyMemory(wrap.get(), src, 5, 3, 4, -1, false, true, true), 3);
    EXPECT_EQ(Bytes(*wrap), (std::vector<uint8_t>{5, 1, 2, 4}));
    EXPECT_EQ(wrap->UsedSize(), 4);

    EXPECT_EQ(Buffer_CopyMemory(wrap.get(), src, 0, 0, 1, 0, false, true, false), -1);
    EXPECT_EQ(Buffer_CopyMemory(wrap.get(), src, 5, 5, 1, 0, false, true, false), -1);
    EXPECT_EQ(Buffer_CopyMemory(nullptr, src, 5, 0, 1, 0, false, false, false), -1);

    uint8_t plain[3] = {9, 9, 9};
    EXPECT_EQ(Memory_CopyWrapped(plain, 3, src, 5, 0, 2, -7, false, false), 2);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 3), (std::vector<uint8_t>{1, 2, 9}));
}

TEST_F(BufferTest, CopyToOnlyCopiesWhatWasUsed)
{
    auto source = Make(8, buffer_fixed);
    auto destination = Make(0, buffer_fixed);
    source->CopyTo(0, 4, destination.get(), 0, true);
    EXPECT_EQ(destination->Size(), 0u);
    Put(*source, {1, 2, 3});
    source->CopyTo(3, 4, destination.get(), 0, true);  // nothing used from 3 on
    auto grow = Make(0, buffer_grow);
    source->CopyTo(1, 3, grow.get(), 1, true);
    EXPECT_EQ(Bytes(*grow), (std::vector<uint8_t>{0, 2, 3, 0}));
}

TEST_F(BufferTest, RawReadsAndWritesCrossTheEndOfAWrapBuffer)
{
    auto w = Make(4, buffer_wrap);
    w->Seek(buffer_seek_start, 3);
    const uint8_t bytes[3] = {7, 8, 9};
    EXPECT_EQ(w->WriteRaw(bytes, 1, 3), 3);
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{8, 9, 0, 7}));
    EXPECT_EQ(w->Position(), 2u);
    w->Seek(buffer_seek_start, 3);
    uint8_t out[3] = {};
    EXPECT_EQ(w->ReadRaw(out, 1, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{7, 8, 9}));

    auto f = Make(4, buffer_fixed);
    f->Seek(buffer_seek_start, 2);
    EXPECT_EQ(f->WriteRaw(bytes, 1, 3), 2);
    EXPECT_EQ(f->WriteRaw(bytes, 1, 3), 0);
    f->Seek(buffer_seek_start, 3);
    EXPECT_EQ(f->ReadRaw(out, 1, 3), 1);

    auto g = Make(0, buffer_grow);
    EXPECT_EQ(g->WriteRaw(bytes, 1, 3), 3);
    EXPECT_EQ(g->Size(), 3u);
}

TEST_F(BufferTest, FillLaysElementsOnTheAlignmentOrTheStride)
{
    auto b = Make(10, buffer_fixed, 4);
    std::memset(b->Data(), 0xFF, 10);
    b->Fill(1, -1, buffer_u8, Value::Real(7).get(), -1, true);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0}));
    EXPECT_EQ(b->UsedSize(), 10);

    auto s = Make(8, buffer_fixed);
    std::memset(s->Data(), 0xFF, 8);
    s->Fill(0, 7, buffer_u16, Value::Real(0x0102).get(), 3, false);
    EXPECT_EQ(Bytes(*s), (std::vector<uint8_t>{2, 1, 0xFF, 2, 1, 0xFF, 0xFF, 0xFF}));

    auto w = Make(6, buffer_wrap, 2);
    w->Fill(4, 6, buffer_u16, Value::Real(0xABCD).get(), -1, true);
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB}));

    auto t = Make(4, buffer_fixed);
    t->Fill(0, -1, buffer_text, Value::String("").get(), -1, true);  // nothing to lay
    t->Fill(5, -1, buffer_u8, Value::Real(1).get(), -1, true);
    EXPECT_EQ(t->UsedSize(), 0);
}

// --- Digests and text forms ---

TEST_F(BufferTest, DigestsOfABC)
{
    auto b = Make(3, buffer_fixed);
    Put(*b, {'a', 'b', 'c'});
    Value v;
    b->CRC32(v.get(), 0, -1);
    EXPECT_EQ(v->real, 3403398717.0);
    b->MD5(v.get(), 0, -1);
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "900150983cd24fb0d6963f7d28e17f72");
    b->SHA1(v.get(), 0, 3);
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // A wrap buffer's range runs across the end.
    auto w = Make(3, buffer_wrap);
    Put(*w, {'c', 'a', 'b'});
    w->CRC32(v.get(), 1, 3);
    EXPECT_EQ(v->real, 3403398717.0);
    w->MD5(v.get(), -2, -1);
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "900150983cd24fb0d6963f7d28e17f72");

    // Nothing to digest leaves the value alone.
    auto empty = Make(0, buffer_fixed);
    Value kept = Value::Real(5);
    empty->SHA1(kept.get(), 0, -1);
    EXPECT_EQ(kept->real, 5.0);
}

TEST_F(BufferTest, Base64OfTheUsedPart)
{
    auto b = Make(8, buffer_fixed);
    Put(*b, {'h', 'i'});
    Value v;
    b->Base64Encode(v.get(), 0, -1);
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "aGk=");
    b->Base64Encode(v.get(), 1, 5);
    EXPECT_STREQ(RValue_TextOrEmpty(v.get()), "aQ==");

    for (const char* text : {"aGk=", "aGk"}) {
        auto d = Make(0, buffer_grow);
        EXPECT_TRUE(d->Base64Decode(text, 0, -1)) << text;
        EXPECT_EQ(Bytes(*d), (std::vector<uint8_t>{'h', 'i'})) << text;
    }
    auto d = Make(4, buffer_fixed);
    EXPECT_FALSE(d->Base64Decode("", 0, -1));
    EXPECT_FALSE(d->Base64Decode("=", 0, -1));
    EXPECT_TRUE(d->Base64Decode("AQID", 2, -1));
    EXPECT_EQ(Bytes(*d), (std::vector<uint8_t>{0, 0, 1, 2}));
    EXPECT_EQ(Base64_Encode("\0\xff", 2), "AP8=");
}

// --- Compression ---

TEST_F(BufferTest, CompressedBytesInflateBackToTheUsedPart)
{
    auto b = Make(4096, buffer_fixed);
    for (int i = 0; i < 3000; ++i) b->Data()[i] = static_cast<uint8_t>(i % 7);
    b->RaiseUsedSize(3000);
    int32_t length = 0;
    uint8_t* packed = b->Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(length, 3000);
    EXPECT_EQ(packed[0], 0x78);  // a zlib stream

    Buffer_Standard holder(length, buffer_fixed, 1, packed, true);
    holder.RaiseUsedSize(length);
    int32_t restoredLength = 0;
    uint8_t* restored = holder.Decompress(&restoredLength);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restoredLength, 3000);
    EXPECT_EQ(std::memcmp(restored, b->Data(), 3000), 0);
    MemoryManager_Free(restored);

    auto empty = Make(8, buffer_fixed);
    EXPECT_EQ(empty->Compress(0, -1, &length), nullptr);
    EXPECT_EQ(empty->Decompress(&length), nullptr);
}

TEST_F(BufferTest, BytesThatAreNotAZlibStreamDoNotInflate)
{
    auto b = Make(8, buffer_fixed);
    Put(*b, {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'});
    int32_t length = 5;
    EXPECT_EQ(b->Decompress(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(s_console.rfind("inflate failed with error:-3 ", 0), 0u) << s_console;

    // A stream cut short fails the same way.
    std::string text(1000, 'q');
    size_t packedLength = 0;
    uint8_t* packed = Zlib_Compress(text.data(), text.size(), &packedLength);
    auto cut = Make(static_cast<int32_t>(packedLength) - 2, buffer_fixed);
    Put(*cut, std::vector<uint8_t>(packed, packed + packedLength - 2));
    MemoryManager_Free(packed);
    s_console.clear();
    EXPECT_EQ(cut->Decompress(&length), nullptr);
    EXPECT_EQ(s_console.rfind("inflate failed with error:", 0), 0u) << s_console;
}

TEST_F(BufferTest, InflatingStopsAtTheDecompressionLimit)
{
    // 4 MiB of zeros pack into a few kilobytes.
    std::vector<uint8_t> zeros(4u << 20, 0);
    size_t packedLength = 0;
    uint8_t* packed = Zlib_Compress(zeros.data(), zeros.size(), &packedLength);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard b(static_cast<int32_t>(packedLength), buffer_fixed, 1, packed, true);
    b.RaiseUsedSize(static_cast<int64_t>(packedLength));

    Buffer_SetDecompressLimit(1u << 20);
    int32_t length = 0;
    EXPECT_EQ(b.Decompress(&length), nullptr);
    EXPECT_EQ(s_console, "inflate failed with error:-4 output larger than the decompression limit\n");

    Buffer_SetDecompressLimit(4u << 20);
    uint8_t* whole = b.Decompress(&length);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(length, 4 << 20);
    MemoryManager_Free(whole);
}

// --- Half-precision numbers ---

TEST_F(BufferTest, HalfPrecisionConversions)
{
    const struct {
        double value;
        uint16_t half;
    } cases[] = {
        {1.0, 0x3C00},       {65504.0, 0x7BFF},        {65520.0, 0x7C00}, {100000.0, 0x7C00},
        {std::ldexp(1.0, -24), 0x0001}, {1e-30, 0x0000}, {-2.0, 0xC000},  {0.0, 0x0000},
        {-0.0, 0x8000},      {INFINITY, 0x7C00},       {-INFINITY, 0xFC00}, {NAN, 0x7E00},
        {0.333251953125, 0x3555},
    };
    for (const auto& c : cases) EXPECT_EQ(Half_FromFloat(c.value), c.half) << c.value;

    // Every finite half converts exactly and back.
    for (uint32_t bits = 0; bits < 0x10000; ++bits) {
        auto half = static_cast<uint16_t>(bits);
        if ((half & 0x7C00) == 0x7C00) continue;
        ASSERT_EQ(Half_FromFloat(Half_ToFloat(half)), half) << std::hex << bits;
    }
    EXPECT_TRUE(std::isnan(Half_ToFloat(0x7E01)));
    EXPECT_EQ(Half_ToFloat(0x0001), std::ldexp(1.0f, -24));
}

TEST_F(BufferTest, SurfacePixelSizes)
{
    for (auto [format, size] : std::vector<std::pair<int, int>>{
             {6, 4}, {8, 4}, {9, 2}, {10, 4}, {11, 2}, {12, 1}, {13, 2}, {14, 8}, {15, 16}, {99, 1}})
        EXPECT_EQ(SurfaceFormat_GetPixelSize(format), size) << format;
}

// --- Alignment requests and construction ---

TEST_F(BufferTest, AlignmentRequestsRoundUpToAPowerOfTwo)
{
    for (auto [requested, alignment] : std::vector<std::pair<int, int>>{
             {-3, 1}, {0, 1}, {1, 1}, {3, 4}, {512, 512}, {600, 1024}, {1024, 1024}, {5000, 1024}}) {
        EXPECT_EQ(Buffer_RoundAlignment(requested), alignment) << requested;
        Buffer_Standard b(3, buffer_fixed, requested);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % static_cast<uintptr_t>(alignment), 0u) << requested;
    }
}

TEST_F(BufferTest, ForeignMemoryIsUsedInPlace)
{
    uint8_t memory[4] = {1, 2, 3, 4};
    {
        Buffer_Standard b(4, buffer_fixed, 1, memory, false);
        EXPECT_EQ(b.Data(), memory);
        b.Poke(0, buffer_u8, Value::Real(9).get());
        EXPECT_EQ(memory[0], 9);
        b.InitEmpty();
        EXPECT_EQ(b.Type(), buffer_grow);
        EXPECT_EQ(b.Size(), 0u);
        EXPECT_EQ(b.Data(), nullptr);
    }
    EXPECT_EQ(memory[1], 2);  // never freed nor cleared
}

// --- Files ---

class BufferFileTest : public BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        char pattern[] = "/tmp/brennik-buffer-XXXXXX";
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
        BufferTest::TearDown();
    }
    fs::path root;
};

TEST_F(BufferFileTest, SaveWritesTheUsedPartAndLoadReadsItBack)
{
    auto b = Make(16, buffer_fixed);
    Put(*b, {1, 2, 3, 4, 5});
    EXPECT_TRUE(b->Save("slot/a.bin", 0, -1));
    EXPECT_EQ(fs::file_size(root / "save/slot/a.bin"), 5u);
    EXPECT_TRUE(b->Save("b.bin", 3, 10));
    EXPECT_EQ(fs::file_size(root / "save/b.bin"), 2u);
    EXPECT_FALSE(b->Save("../escape.bin", 0, -1));

    auto g = Make(0, buffer_grow);
    EXPECT_TRUE(g->Load("slot/a.bin", 1, -1, 2));
    EXPECT_EQ(Bytes(*g), (std::vector<uint8_t>{0, 0, 2, 3, 4, 5}));
    EXPECT_EQ(g->Position(), 0u);

    auto w = Make(4, buffer_wrap);
    EXPECT_TRUE(w->Load("slot/a.bin", 0, 3, 6));
    EXPECT_EQ(Bytes(*w), (std::vector<uint8_t>{3, 0, 1, 2}));

    auto f = Make(3, buffer_fixed);
    EXPECT_TRUE(f->Load("slot/a.bin", 0, -1, 1));
    EXPECT_EQ(Bytes(*f), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_TRUE(f->Load("slot/a.bin", 9, -1, 0));  // past the file: nothing copied

    EXPECT_FALSE(f->Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(f->Load("https://example.invalid/a.bin", 0, -1, 0));
}

TEST_F(BufferFileTest, LoadPrefersTheSaveAreaOverTheBundle)
{
    auto write = [](const fs::path& path, const char* text) {
        fs::create_directories(path.parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
    };
    write(root / "game/level.txt", "bundle");
    auto g = Make(0, buffer_grow);
    EXPECT_TRUE(g->Load("level.txt", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g->Data()), g->Size()), "bundle");
    write(root / "save/level.txt", "saved");
    auto h = Make(0, buffer_grow);
    EXPECT_TRUE(h->Load("level.txt", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h->Data()), h->Size()), "saved");
}

}  // namespace

namespace {

class BufferValueStreamTest : public brennik::test::RuntimeTest {};

// The runtime's value stream writes through the buffer's typed writes.
TEST_F(BufferValueStreamTest, ValuesRoundTripThroughAGrowBuffer)
{
    IBuffer buffer(1, buffer_grow, 1);
    Value array;
    Value text = Value::String("ab");
    Value number = Value::Real(2.5);
    Array_Push(array.get(), text.get());
    Array_Push(array.get(), number.get());
    ASSERT_TRUE(RValue_WriteToBuffer(array.get(), &buffer));
    buffer.Seek(buffer_seek_start, 0);

    Value back;
    ASSERT_TRUE(RValue_ReadFromBuffer(back.get(), &buffer));
    ASSERT_EQ(back.kind(), VALUE_ARRAY);
    ASSERT_EQ(back->arr->length, 2);
    EXPECT_STREQ(RValue_TextOrEmpty(&back->arr->items[0]), "ab");
    EXPECT_EQ(back->arr->items[1].real, 2.5);

    // A stream cut short is refused, not trusted.
    IBuffer cut(4, buffer_fixed, 1);
    std::memcpy(cut.Data(), buffer.Data(), 4);
    Value partial;
    EXPECT_FALSE(RValue_ReadFromBuffer(partial.get(), &cut));
}

}  // namespace
