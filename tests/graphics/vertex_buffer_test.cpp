// Script vertex formats and vertex buffers through their built-ins: format
// layout and ids, the checked and the release-mode writers, fills and
// updates from byte buffers, and what a submit hands the draw batch (seen
// through its recording hook; no GL context here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_graphics.h"
#include "data/buffers/buffer_table.h"
#include "data/types/type_functions.h"
#include "draw_bindings_double.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex/vertex_buffer_builtins.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex/vertex_format_builtins.h"
#include "graphics/vertex_builder.h"
#include "graphics_test_support.h"
#include "runtime/function_registry.h"
#include "support/vertex_request_recorder.h"

namespace brennik::test {
namespace {

Value R(double d) { return Value::Real(d); }

using Recorder = brennik::test::RequestRecorder;

class VertexBufferTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Function_Clear();
        Buffer_InitLocks();
        Function_VertexFormat_Init();
        Function_VertexBuffer_Init();
        VertexBuffer_FreeAll();
        VertexFormat_ResetAll();
        VertexBuffer_InstallSeams();
        VertexBuilder_ResetState();
        DrawBindingsDouble::InstallRecording();
        VertexBuilder_SetRecorder(&recorder);
    }
    void TearDown() override
    {
        Function_SetArgumentChecks(true);
        VertexBuilder_Flush();
        VertexBuilder_ResetState();
        VertexBuffer_FreeAll();
        VertexFormat_ResetAll();
        Buffer_DeleteAll();
        BufferGraphics_SetInterface(nullptr);
        Ref_SetTableSizeHook(nullptr);
        DrawBindingsDouble::Reset();
        Function_Clear();
        GraphicsStateTest::TearDown();
    }

    // A format of the named add built-ins, in order.
    static Value Format(std::initializer_list<const char*> adds)
    {
        CallByName("vertex_format_begin");
        for (const char* add : adds) CallByName(add);
        return CallByName("vertex_format_end");
    }
    static const VertexFormat& FormatOf(const Value& ref)
    {
        const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(Ref_Index(ref.get())));
        EXPECT_NE(format, nullptr);
        static VertexFormat none;
        return format ? *format : none;
    }
    // A buffer filled with (x, y, colour) vertices of a position-colour format, x = index.
    static Value PositionColourBuffer(const Value& format, int32_t count, uint32_t colour = 0xFFFFFF)
    {
        Value vb = CallByName("vertex_create_buffer");
        CallByName("vertex_begin", {vb, format});
        for (int32_t i = 0; i < count; ++i) {
            CallByName("vertex_position", {vb, R(i), R(0)});
            CallByName("vertex_colour", {vb, R(colour), R(1)});
        }
        CallByName("vertex_end", {vb});
        return vb;
    }
    static std::vector<uint8_t> Bytes(const Value& vb)
    {
        const VertexBuffer* b = VertexBuffer_Get(Ref_Index(vb.get()));
        if (b == nullptr || b->frozen) return {};
        return std::vector<uint8_t>(b->data.begin(), b->data.begin() + b->fillPosition);
    }
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // Vertices that reached the batch, by request.
    std::vector<int32_t> RequestCounts()
    {
        VertexBuilder_Flush();
        std::vector<int32_t> counts;
        for (const VertexRequest& r : recorder.requests) counts.push_back(r.count);
        return counts;
    }

    Recorder recorder;
};

TEST_F(VertexBufferTest, FormatsTakeIdsInOrderAndLayTheirElementsOutBackToBack)
{
    const Value first = Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const Value second = Format({"vertex_format_add_position"});
    EXPECT_EQ(Ref_TypeCode(first.get()), REFTYPE_VERTEX_FORMAT);
    EXPECT_EQ(Ref_Index(first.get()), 16777216);
    EXPECT_EQ(Ref_Index(second.get()), 16777217);
    const VertexFormat& f = FormatOf(first);
    EXPECT_EQ(f.stride, 20u);
    ASSERT_EQ(f.elements.size(), 3u);
    EXPECT_EQ(f.elements[0].offset, 0u);
    EXPECT_EQ(f.elements[1].offset, 8u);
    EXPECT_EQ(f.elements[2].offset, 12u);
    EXPECT_EQ(f.elementMask, 7u);
    EXPECT_EQ(f.usageMask, 22u);

    EXPECT_EQ(CallByName("vertex_format_exists", {first})->real, 1.0);
    EXPECT_EQ(CallByName("vertex_format_get_info", {first}).kind(), VALUE_OBJECT);
    int32_t type = 0, index = 0;
    ASSERT_TRUE(Handle_Parse("ref vertex_format 16777216", &type, &index));
    EXPECT_EQ(index, 16777216) << "a format that exists is a valid reference";
    CallByName("vertex_format_delete", {first});
    EXPECT_EQ(CallByName("vertex_format_exists", {first})->real, 0.0);
    EXPECT_EQ(CallByName("vertex_format_get_info", {first}).kind(), VALUE_UNDEFINED);
}

TEST_F(VertexBufferTest, CustomElementsAndRepeatedUsagesGetTheirTypesAndSemanticIndexes)
{
    CallByName("vertex_format_begin");
    CallByName("vertex_format_add_custom", {R(4), R(5)});
    CallByName("vertex_format_add_texcoord");
    const VertexFormat& f = FormatOf(CallByName("vertex_format_end"));
    ASSERT_EQ(f.elements.size(), 2u);
    EXPECT_EQ(f.elements[0].type, VERTEX_TYPE_FLOAT4);
    EXPECT_EQ(f.elements[0].usage, VERTEX_USAGE_TEXCOORD) << "blend weights are stored as texture coordinates";
    ASSERT_EQ(f.inputElements.size(), 2u);
    EXPECT_EQ(f.inputElements[0].semanticIndex, 0u);
    EXPECT_EQ(f.inputElements[1].semanticIndex, 1u);
    EXPECT_EQ(f.inputElements[0].deviceFormat, 2u);
    EXPECT_EQ(f.stride, 24u);
}

TEST_F(VertexBufferTest, FormatBuildingErrorsKeepTheFormatUnderConstruction)
{
    EXPECT_EQ(RaisedByName("vertex_format_add_position"), "vertex_format_add_position(): haven't started a new format.");
    EXPECT_EQ(RaisedByName("vertex_format_add_custom", {R(1), R(1)}),
              "vertex_format_add_custom(): haven't started a new format.");
    EXPECT_EQ(RaisedByName("vertex_format_end"), "vertex_format_end(): Can't end format, you haven't started one yet.");

    CallByName("vertex_format_begin");
    CallByName("vertex_format_add_colour");
    EXPECT_EQ(RaisedByName("vertex_format_begin"),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    EXPECT_EQ(RaisedByName("vertex_format_add_custom", {R(7), R(1)}), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(RaisedByName("vertex_format_add_custom", {R(1), R(15)}), "vertex_format_add_custom(): illegal usage");
    for (int i = 1; i < 32; ++i) CallByName("vertex_format_add_normal");
    EXPECT_EQ(RaisedByName("vertex_format_add_normal"), "vertex_format_add_normal(): Too many elements");
    EXPECT_EQ(RaisedByName("vertex_format_add_custom", {R(1), R(1)}), "vertex_format_add_custom(): Too many elements");
    const VertexFormat& f = FormatOf(CallByName("vertex_format_end"));
    EXPECT_EQ(f.elementCount, 32);
    EXPECT_EQ(f.elements[0].type, VERTEX_TYPE_COLOUR) << "the first format was kept";
}

TEST_F(VertexBufferTest, CheckedWritersFillInDeclarationOrderWhateverTheCallOrder)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    const Value ordered = PositionColourBuffer(format, 2, 0x332211);
    ClearConsole();
    Value vb = CallByName("vertex_create_buffer");
    CallByName("vertex_begin", {vb, format});
    for (int i = 0; i < 2; ++i) {
        CallByName("vertex_colour", {vb, R(0x332211), R(1)});
        CallByName("vertex_position", {vb, R(i), R(0)});
    }
    CallByName("vertex_end", {vb});
    EXPECT_EQ(Count(Console(), "warning - vertex_colour - vertex buffer is being filled out of order, should be "
                               "filled in same order as format declaration"),
              2);
    EXPECT_EQ(Bytes(vb), Bytes(ordered));
    const std::vector<uint8_t> bytes = Bytes(ordered);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
    EXPECT_EQ(CallByName("vertex_get_number", {vb})->real, 2.0);
}

TEST_F(VertexBufferTest, CheckedWritersRefuseWhatTheFormatOrFillDoesNotAllow)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = CallByName("vertex_create_buffer");
    EXPECT_EQ(CallByName("vertex_get_buffer_size", {vb})->real, 32768.0);
    EXPECT_EQ(RaisedByName("vertex_position", {vb, R(0), R(0)}),
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer\n\n");
    CallByName("vertex_begin", {vb, format});
    CallByName("vertex_position", {vb, R(0), R(0)});
    EXPECT_EQ(RaisedByName("vertex_position", {vb, R(1), R(1)}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(RaisedByName("vertex_texcoord", {vb, R(1), R(1)}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(RaisedByName("vertex_end", {vb}), "Must finish writing vertex before end.");
    EXPECT_EQ(RaisedByName("vertex_position", {R(99), R(0), R(0)}), "VERTEX BUILDER: Illegal vertex buffer specified.\n\n");
    EXPECT_EQ(RaisedByName("vertex_begin", {vb, R(5)}), "Illegal vertex format specified");
}

TEST_F(VertexBufferTest, UpdatesFromAByteBufferMustLandOnElementComponents)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = PositionColourBuffer(format, 2);
    const int32_t bytes = Buffer_Create(64, 0, 1);
    IBuffer* buffer = Buffer_GetFromIndex(bytes);
    const float values[2] = {7.0f, 9.0f};
    std::memcpy(buffer->Data(), values, 8);
    buffer->RaiseUsedSize(8);
    const Value byteRef = Value::Ref(REFTYPE_BUFFER, bytes);

    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(2), byteRef, R(0), R(4)}),
              "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(4), byteRef, R(0), R(4)}), "");
    float x = 0;
    std::memcpy(&x, VertexBuffer_Get(Ref_Index(vb.get()))->data.data() + 4, 4);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(4), byteRef, R(0), R(2)}),
              "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
    EXPECT_NE(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(0), byteRef, R(9)}), "")
        << "a source offset past the data copies nothing";
    // Past the end of the vertex data the block grows and the count follows.
    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(24), byteRef, R(0), R(8)}), "");
    EXPECT_EQ(CallByName("vertex_get_number", {vb})->real, 2.0);
}

TEST_F(VertexBufferTest, AFormatWithoutElementsIsRefusedWhereItsSizeWouldDivide)
{
    const Value empty = Format({});
    const int32_t bytes = Buffer_Create(64, 0, 1);
    Buffer_GetFromIndex(bytes)->RaiseUsedSize(16);
    const Value byteRef = Value::Ref(REFTYPE_BUFFER, bytes);
    EXPECT_EQ(RaisedByName("vertex_create_buffer_from_buffer", {byteRef, empty}),
              "vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    Value vb = CallByName("vertex_create_buffer");
    CallByName("vertex_begin", {vb, empty});
    CallByName("vertex_end", {vb});
    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_buffer", {vb, R(0), byteRef}),
              "vertex_update_buffer_from_buffer: unknown vertex buffer format");
}

TEST_F(VertexBufferTest, ByteBuffersAndVertexBuffersCopyEachOther)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = PositionColourBuffer(format, 3);
    int32_t type = 0, index = -1;
    ASSERT_TRUE(Handle_Parse(("ref vertex_buffer " + std::to_string(Ref_Index(vb.get()))).c_str(), &type, &index));
    EXPECT_EQ(index, Ref_Index(vb.get())) << "a live vertex buffer is a valid reference";
    ASSERT_TRUE(Handle_Parse("ref vertex_buffer 1000", &type, &index));
    EXPECT_EQ(index, -1);
    Value copy = CallByName("buffer_create_from_vertex_buffer", {vb, R(1), R(1)});
    IBuffer* buffer = Buffer_GetFromIndex(Ref_Index(copy.get()));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->UsedSize(), 36);
    EXPECT_EQ(0, std::memcmp(buffer->Data(), Bytes(vb).data(), 36));

    Value back = CallByName("vertex_create_buffer_from_buffer", {copy, format});
    EXPECT_EQ(CallByName("vertex_get_number", {back})->real, 3.0);
    EXPECT_EQ(Bytes(back), Bytes(vb));
    Value part = CallByName("vertex_create_buffer_from_buffer_ext", {copy, format, R(12), R(2)});
    const std::vector<uint8_t> all = Bytes(vb);
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 12, all.end()), Bytes(part));
    EXPECT_NE(RaisedByName("vertex_create_buffer_from_buffer_ext", {copy, format, R(12), R(-1)}), "");
    EXPECT_EQ(RaisedByName("vertex_create_buffer_from_buffer_ext", {copy, format, R(0), R(1e9)}),
              "vertex_create_buffer_from_buffer_ext: could not create vertex buffer")
        << "the size is counted in 64 bits";

    Value target = CallByName("vertex_create_buffer");
    CallByName("vertex_update_buffer_from_vertex", {target, R(1), vb, R(1), R(2)});
    EXPECT_EQ(CallByName("vertex_get_number", {target})->real, 3.0);
    EXPECT_EQ(RaisedByName("vertex_update_buffer_from_vertex", {target, R(0), target}),
              "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
}

TEST_F(VertexBufferTest, ReleaseWritersFillTheSameBytesAndLeaveUnusableBuffersAlone)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    const Value checked = PositionColourBuffer(format, 2, 0x445566);
    Function_SetArgumentChecks(false);
    for (const char* writer : {"vertex_colour", "vertex_color"}) {
        Value vb = CallByName("vertex_create_buffer");
        CallByName("vertex_begin", {vb, format});
        for (int i = 0; i < 2; ++i) {
            CallByName("vertex_position", {vb, R(i), R(0)});
            CallByName(writer, {vb, R(0x445566), R(1)});
        }
        CallByName("vertex_end", {vb});
        EXPECT_EQ(Bytes(vb), Bytes(checked)) << writer;
    }

    Value frozen = PositionColourBuffer(format, 2);
    CallByName("vertex_freeze", {frozen});
    Value deleted = PositionColourBuffer(format, 2);
    CallByName("vertex_delete_buffer", {deleted});
    for (const Value& vb : {frozen, deleted}) {
        EXPECT_EQ(RaisedByName("vertex_colour", {vb, R(1), R(1)}), "");
        EXPECT_EQ(RaisedByName("vertex_position", {vb, R(1), R(1)}), "");
        EXPECT_EQ(RaisedByName("vertex_submit", {vb, R(6), R(-1)}), "");
        EXPECT_EQ(RaisedByName("vertex_freeze", {vb}), "");
    }
    EXPECT_TRUE(RequestCounts().empty());
    EXPECT_EQ(VertexBuffer_Get(Ref_Index(deleted.get())), nullptr);
    EXPECT_EQ(CallByName("vertex_get_number", {frozen})->real, 2.0);
}

TEST_F(VertexBufferTest, SubmitHandsTheBatchTheRangeInChunksItCanHold)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = PositionColourBuffer(format, 20000);
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(-1)});
    const std::vector<int32_t> chunks = RequestCounts();
    int32_t total = 0;
    for (int32_t n : chunks) {
        EXPECT_EQ(n % 3, 0);
        total += n;
    }
    EXPECT_EQ(total, 19998) << "every whole triangle is drawn";
    EXPECT_GT(chunks.size(), 1u);

    recorder.requests.clear();
    ClearConsole();
    CallByName("vertex_submit", {vb, R(PR_LINESTRIP), R(-1)});
    EXPECT_TRUE(RequestCounts().empty());
    EXPECT_NE(Console().find("vertex_submit()::size exceeds maximum allowable size"), std::string::npos);

    recorder.requests.clear();
    Value small = PositionColourBuffer(format, 16);
    CallByName("vertex_submit_ext", {small, R(PR_TRIANGLELIST), R(-1), R(10), R(-1)});
    VertexBuilder_Flush();
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].count, 6);
    float x = 0;
    std::memcpy(&x, recorder.requests[0].vertices.data(), 4);
    EXPECT_EQ(x, 10.0f);
    recorder.requests.clear();
    CallByName("vertex_submit_ext", {small, R(PR_TRIANGLELIST), R(-1), R(16), R(-1)});
    EXPECT_TRUE(RequestCounts().empty()) << "an offset at the end draws nothing";
}

TEST_F(VertexBufferTest, SubmitRefusesWhatItCannotDraw)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = PositionColourBuffer(format, 3);
    EXPECT_EQ(RaisedByName("vertex_submit", {vb, R(7), R(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(RaisedByName("vertex_submit", {vb, R(4), R(12345)}),
              "vertex_submit: trying to use a texture that does not exist");
    EXPECT_EQ(RaisedByName("vertex_submit_ext", {vb, R(4), R(-1), R(-1), R(3)}),
              "vertex_submit_ext: offset cannot be a negative number!");
    EXPECT_EQ(RaisedByName("vertex_submit", {vb, R(PR_TRIANGLEFAN), R(-1)}), "") << "a fan goes through the batch";
    EXPECT_EQ(RequestCounts(), (std::vector<int32_t>{3}));

    Value open = CallByName("vertex_create_buffer");
    CallByName("vertex_begin", {open, format});
    EXPECT_EQ(RaisedByName("vertex_submit", {open, R(4), R(-1)}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(RaisedByName("vertex_freeze", {open}), "vertex_freeze: must end the vertex builder first");

    const Value positionOnly = Format({"vertex_format_add_position"});
    Value bare = CallByName("vertex_create_buffer");
    CallByName("vertex_begin", {bare, positionOnly});
    CallByName("vertex_position", {bare, R(1), R(1)});
    CallByName("vertex_end", {bare});
    EXPECT_EQ(RaisedByName("vertex_submit", {bare, R(4), R(-1)}),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
              "and colour)");

    CallByName("vertex_freeze", {vb});
    EXPECT_EQ(RaisedByName("vertex_submit", {vb, R(PR_TRIANGLEFAN), R(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(RaisedByName("vertex_begin", {vb, format}), "Illegal vertex buffer specified");
}

}  // namespace
}  // namespace brennik::test
