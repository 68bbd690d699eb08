#include <gtest/gtest.h>

#include <string>

#include <cmath>

#include "graphics/function_gpu.h"
#include "graphics_test_support.h"
#include "runtime/array.h"
#include "runtime/function_registry.h"

namespace brennik::test {
namespace {

Value Numbers(std::initializer_list<double> values)
{
    Value array = ArrayOf({});
    for (double v : values) {
        Value item = Value::Real(v);
        Array_Push(array.get(), item.get());
    }
    return array;
}

Value Identity() { return Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

std::vector<double> NumbersOf(const Value& v)
{
    std::vector<double> out;
    if (v.kind() != VALUE_ARRAY) return out;
    RValueArray* array = v->arr;
    for (int32_t i = 0; i < Array_Length(array); ++i) out.push_back(RValue_ToReal(Array_ElementAt(array, i)));
    return out;
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-5)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

Value R(double d) { return Value::Real(d); }

class MatricesTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Function_Clear();
        Function_GPU_Init();
    }
    void TearDown() override
    {
        Function_Clear();
        GraphicsStateTest::TearDown();
    }
    // Matrices are set only while a device exists.
    static void WithDevice() { Graphics_Seams().deviceExists = [] { return true; }; }
};

TEST_F(MatricesTest, RegistrationAddsTheMatrixAndLightRowsInOrder)
{
    struct Row {
        const char* name;
        int32_t count;
    };
    const Row rows[] = {
        {"matrix_get", -1}, {"matrix_set", 2}, {"matrix_build_identity", 0}, {"matrix_build", -1},
        {"matrix_build_lookat", -1}, {"matrix_build_projection_ortho", -1},
        {"matrix_build_projection_perspective", -1}, {"matrix_build_projection_perspective_fov", -1},
        {"matrix_multiply", -1}, {"matrix_transform_vertex", 4}, {"matrix_inverse", -1},
        {"matrix_stack_push", 0}, {"matrix_stack_pop", 0}, {"matrix_stack_set", 1}, {"matrix_stack_clear", 0},
        {"matrix_stack_top", 0}, {"matrix_stack_is_empty", 0}, {"draw_light_define_ambient", 1},
        {"draw_light_define_direction", 5}, {"draw_light_define_point", 6}, {"draw_light_enable", 2},
        {"draw_set_lighting", 1}, {"draw_light_get_ambient", 0}, {"draw_light_get", 1}, {"draw_get_lighting", 0},
    };
    // The gpu_* rows lie between them; these keep their order and counts.
    size_t next = 0;
    for (int32_t i = 0; i < Function_Count() && next < std::size(rows); ++i) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetDetails(i, &name, &function, &count);
        if (std::string(name) != rows[next].name) continue;
        EXPECT_EQ(count, rows[next].count) << rows[next].name;
        ++next;
    }
    EXPECT_EQ(next, std::size(rows)) << "missing or out of order: " << (next < std::size(rows) ? rows[next].name : "");
}

TEST_F(MatricesTest, MatrixBuildPlacesScalesAndRotates)
{
    ExpectNear(NumbersOf(CallByName("matrix_build", {R(10), R(20), R(30), R(0), R(0), R(0), R(2), R(3), R(4)})),
               {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1});

    // A z rotation of 90 degrees turns (1, 0, 0) to (0, -1, 0).
    Value rotation = CallByName("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(90), R(1), R(1), R(1)});
    ExpectNear(NumbersOf(CallByName("matrix_transform_vertex", {rotation, R(1), R(0), R(0)})), {0, -1, 0});

    // A result array is written in place and is the result.
    Value target = Numbers({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    Value same = CallByName("matrix_build", {R(1), R(2), R(3), R(0), R(0), R(0), R(1), R(1), R(1), target});
    EXPECT_EQ(same->arr, target->arr);
    ExpectNear(NumbersOf(target), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

    EXPECT_EQ(RaisedByName("matrix_build", {R(1), R(2)}), "matrix_build::Illegal argument count expected 9 or 10 got 2");
    EXPECT_EQ(RaisedByName("matrix_build", {R(1), R(2), R(3), R(0), R(0), R(0), R(1), R(1), R(1), Numbers({1})}),
              "matrix_build::Illegal result matrix, expecting an array with 16 elements");
}

TEST_F(MatricesTest, ProjectionsRefuseZeroSizesOrGiveTheIdentity)
{
    EXPECT_EQ(RaisedByName("matrix_build_projection_perspective", {R(0), R(100), R(1), R(10)}),
              "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(RaisedByName("matrix_build_projection_perspective_fov", {R(60), R(0), R(1), R(10)}),
              "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    EXPECT_EQ(RaisedByName("matrix_build_projection_ortho", {R(1), R(2), R(3)}),
              "matrix_build_projection_ortho::Illegal argument count expected 4 or 5 got 3");
    const std::vector<double> identity = NumbersOf(Identity());
    ExpectNear(NumbersOf(CallByName("matrix_build_projection_perspective", {R(4), R(2), R(5), R(5)})), identity);
    ExpectNear(NumbersOf(CallByName("matrix_build_projection_ortho", {R(0), R(2), R(1), R(10)})), identity);

    ExpectNear(NumbersOf(CallByName("matrix_build_projection_perspective", {R(4), R(2), R(1), R(3)})),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0});
    ExpectNear(NumbersOf(CallByName("matrix_build_projection_ortho", {R(4), R(2), R(1), R(3)})),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5, 0, 0, 0, -0.5, 1});
    // 90 degrees of field: 1 / tan(45) = 1.
    ExpectNear(NumbersOf(CallByName("matrix_build_projection_perspective_fov", {R(90), R(2), R(1), R(3)})),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0});
}

TEST_F(MatricesTest, LookAtIsLeftHanded)
{
    // From (0, 0, -10) towards the origin: x stays, z moves 10 further away.
    Value m = CallByName("matrix_build_lookat", {R(0), R(0), R(-10), R(0), R(0), R(0), R(0), R(1), R(0)});
    ExpectNear(NumbersOf(CallByName("matrix_transform_vertex", {m, R(3), R(4), R(0)})), {3, 4, 10});
}

TEST_F(MatricesTest, TransformVertexForEachArgumentCount)
{
    Value m = CallByName("matrix_build", {R(1), R(2), R(3), R(0), R(0), R(0), R(2), R(2), R(2)});
    ExpectNear(NumbersOf(CallByName("matrix_transform_vertex", {m, R(1), R(1), R(1)})), {3, 4, 5});
    ExpectNear(NumbersOf(CallByName("matrix_transform_vertex", {m, R(1), R(1), R(1), R(0)})), {2, 2, 2, 0});
    ExpectNear(NumbersOf(CallByName("matrix_transform_vertex", {m, R(1), R(1), R(1), Value::Undefined()})),
               {3, 4, 5, 1});
    Value out = Numbers({0, 0, 0, 0});
    CallByName("matrix_transform_vertex", {m, R(1), R(1), R(1), R(1), out});
    ExpectNear(NumbersOf(out), {3, 4, 5, 1});

    EXPECT_EQ(RaisedByName("matrix_transform_vertex", {m, R(1), R(1), R(1), R(1), Numbers({0, 0, 0})}),
              "matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
    EXPECT_EQ(RaisedByName("matrix_transform_vertex", {Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
                                                       R(1), R(1), R(1)}),
              "Illegal argument type");
    EXPECT_EQ(RaisedByName("matrix_transform_vertex", {R(1), R(1), R(1), R(1)}), "Illegal argument type");
    EXPECT_EQ(CallByName("matrix_transform_vertex", {m, R(1), R(1)}).kind(), VALUE_UNDEFINED);
}

TEST_F(MatricesTest, MultiplyAndInverse)
{
    Value scale = CallByName("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(0), R(2), R(2), R(2)});
    Value move = CallByName("matrix_build", {R(5), R(6), R(7), R(0), R(0), R(0), R(1), R(1), R(1)});
    // Scale first, then move: row vectors multiply left to right.
    Value both = CallByName("matrix_multiply", {scale, move});
    ExpectNear(NumbersOf(both), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1});

    Value inverse = CallByName("matrix_inverse", {both});
    ExpectNear(NumbersOf(CallByName("matrix_multiply", {both, inverse})), NumbersOf(Identity()));

    // A singular matrix gives undefined and leaves the result array alone.
    Value singular = Numbers({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    Value out = Numbers({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    EXPECT_EQ(CallByName("matrix_inverse", {singular, out}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(NumbersOf(out), std::vector<double>(16, 7.0));

    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    const Case cases[] = {
        {"matrix_multiply", {scale}, "Illegal argument count expected 2 or 3 got 1"},
        {"matrix_multiply", {scale, R(1)}, "Illegal argument type expected array"},
        {"matrix_multiply", {Numbers({1}), scale}, "Illegal matrix expected array with 16 elements"},
        {"matrix_multiply", {scale, scale, Numbers({1})},
         "matrix_multiply::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_inverse", {}, "matrix_inverse: Illegal argument count expected 1 got 0"},
        {"matrix_inverse", {scale, scale, scale}, "matrix_inverse: Illegal argument count expected 1 got 3"},
        {"matrix_inverse", {R(3)}, "matrix_inverse: Illegal argument type expected array"},
        {"matrix_inverse", {Numbers({1, 2})}, "matrix_inverse: Illegal matrix expected array with 16 elements"},
        {"matrix_inverse", {scale, R(0)}, "matrix_inverse::Illegal result matrix, expecting an array with 16 elements"},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedByName(c.name, c.args), c.message) << c.name;
}

TEST_F(MatricesTest, TheStackHoldsFiftyPushesAndARefusedPushChangesNothing)
{
    EXPECT_EQ(CallByName("matrix_stack_is_empty").get()->real, 1.0);
    for (int n = 0; n < 50; ++n) EXPECT_EQ(RaisedByName("matrix_stack_push"), "") << "push " << n + 1;
    EXPECT_EQ(MatrixStack_TopIndex(), 50);
    EXPECT_EQ(RaisedByName("matrix_stack_push"), "matrix_stack_push() - stack is full");
    EXPECT_EQ(MatrixStack_TopIndex(), 50);
    CallByName("matrix_stack_clear");
    EXPECT_EQ(MatrixStack_TopIndex(), 0);

    Value move = CallByName("matrix_build", {R(5), R(0), R(0), R(0), R(0), R(0), R(1), R(1), R(1)});
    CallByName("matrix_stack_push", {move});
    EXPECT_EQ(CallByName("matrix_stack_is_empty").get()->real, 0.0);
    // Refused pushes keep the depth and the top.
    EXPECT_EQ(RaisedByName("matrix_stack_push", {R(1)}), "matrix_stack_push() - argument must be matrix");
    EXPECT_EQ(RaisedByName("matrix_stack_push", {Numbers({1, 2, 3})}), "matrix_stack_push() - matrix not valid");
    EXPECT_EQ(MatrixStack_TopIndex(), 1);
    ExpectNear(NumbersOf(CallByName("matrix_stack_top")), NumbersOf(move));

    // A pushed matrix is the argument times the level below.
    Value scale = CallByName("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(0), R(2), R(2), R(2)});
    CallByName("matrix_stack_push", {scale});
    ExpectNear(NumbersOf(CallByName("matrix_stack_top")), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1});

    EXPECT_EQ(RaisedByName("matrix_stack_set", {}), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(RaisedByName("matrix_stack_set", {R(2)}), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(RaisedByName("matrix_stack_set", {Numbers({2})}), "matrix_stack_set() - Illegal matrix");
    CallByName("matrix_stack_set", {move});
    ExpectNear(NumbersOf(CallByName("matrix_stack_top")), NumbersOf(move));

    CallByName("matrix_stack_pop");
    ExpectNear(NumbersOf(CallByName("matrix_stack_top")), NumbersOf(move));
    // Popping below the bottom stays at the bottom and makes it the identity.
    CallByName("matrix_stack_pop");
    CallByName("matrix_stack_set", {scale});
    CallByName("matrix_stack_pop");
    EXPECT_EQ(MatrixStack_TopIndex(), 0);
    ExpectNear(NumbersOf(CallByName("matrix_stack_top")), NumbersOf(Identity()));
}

TEST_F(MatricesTest, MatrixSetAndGetTheCurrentMatrices)
{
    Value move = CallByName("matrix_build", {R(5), R(6), R(7), R(0), R(0), R(0), R(1), R(1), R(1)});
    // No device: nothing is set.
    CallByName("matrix_set", {R(2), move});
    ExpectNear(NumbersOf(CallByName("matrix_get", {R(2)})), NumbersOf(Identity()));

    WithDevice();
    static int flushes;
    flushes = 0;
    Graphics_Seams().flushBatch = [] { ++flushes; };
    CallByName("matrix_set", {R(2), move});
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(StateManager_DirtyBits(), 0x1u);
    ExpectNear(NumbersOf(CallByName("matrix_get", {R(2)})), NumbersOf(move));
    // The world is not the view: the culling flag stays down.
    EXPECT_FALSE(GR_Matrix_Changed());
    float wvp[16];
    GR_Matrix_Get(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    EXPECT_FLOAT_EQ(wvp[12], 5.0f);

    Value out = Numbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CallByName("matrix_get", {R(2), out});
    ExpectNear(NumbersOf(out), NumbersOf(move));

    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    const Case cases[] = {
        {"matrix_get", {}, "matrix_get::Illegal argument count expected 1 or 2 got 0"},
        {"matrix_get", {R(3)}, "Illegal matrix type"},
        {"matrix_get", {R(0), Numbers({1})}, "matrix_get::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_set", {R(-1), move}, "Illegal matrix type"},
        {"matrix_set", {R(0), R(1)}, "Illegal argument type, expecting matrix"},
        {"matrix_set", {R(0), Numbers({1, 2})}, "Illegal matrix"},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedByName(c.name, c.args), c.message) << c.name;
}

TEST_F(MatricesTest, CullRectanglesOfPlainAndRotatedViews)
{
    struct Case {
        float x, y, w, h, angle;
        CullRect expected;
    };
    const Case cases[] = {
        {0, 0, 640, 480, 0, {-0.999f, -0.999f, 640.999f, 480.999f}},
        {0, 0, 200, 100, 90, {50, -50, 150, 150}},
        {10, 20, 200, 100, 180, {10, 20, 210, 120}},  // a half turn covers the same area, ungrown
    };
    for (const Case& c : cases) {
        GR_SetCullRect(c.x, c.y, c.w, c.h, c.angle);
        const CullRect r = GR_GetCullRect();
        EXPECT_NEAR(r.left, c.expected.left, 1e-3) << c.angle;
        EXPECT_NEAR(r.top, c.expected.top, 1e-3) << c.angle;
        EXPECT_NEAR(r.right, c.expected.right, 1e-3) << c.angle;
        EXPECT_NEAR(r.bottom, c.expected.bottom, 1e-3) << c.angle;
    }
}

TEST_F(MatricesTest, AView2DLooksDownWithYGrowingDownAndMatrixSetDerivesItBack)
{
    WithDevice();
    GR_SetView2D(100, 50, 320, 240, 0);
    const float* view = GR_Matrix_GetPtr(MATRIX_VIEW);
    // Up (0, 1, 0): the view only moves the centre to the origin.
    const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -260, -170, 16000, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view[i], expectedView[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(GR_Matrix_GetPtr(MATRIX_PROJECTION)[5], -2.0f / 240.0f);
    bool ortho = false;
    float zNear = 0, zFar = 0;
    GR_Matrix_GetProjectionInfo(&ortho, &zNear, &zFar);
    EXPECT_TRUE(ortho);
    EXPECT_EQ(zNear, 1.0f);
    EXPECT_EQ(zFar, 32000.0f);

    const Frustum& f = GR_UpdateCullFrustum();
    EXPECT_FALSE(GR_Matrix_Changed());
    const float left[4] = {1, 0, 0, -100};
    const float right[4] = {-1, 0, 0, 420};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.planes[0][k], left[k], 1e-2) << k;
        EXPECT_NEAR(f.planes[1][k], right[k], 1e-2) << k;
    }

    // Setting the view again from a script re-derives the same 2D view.
    GR_SetCullRect(0, 0, 1, 1, 0);
    Value viewArray = Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -260, -170, 16000, 1});
    CallByName("matrix_set", {R(0), viewArray});
    const View2D v = GR_GetView2D();
    EXPECT_NEAR(v.x, 100, 1e-2);
    EXPECT_NEAR(v.y, 50, 1e-2);
    EXPECT_NEAR(v.width, 320, 1e-2);
    EXPECT_NEAR(v.height, 240, 1e-2);
    EXPECT_NEAR(v.angle, 0, 1e-3);
    EXPECT_NEAR(GR_GetCullRect().right, 420.999f, 1e-2);
}

TEST_F(MatricesTest, APerspectiveProjectionCullsToTheWholeRoom)
{
    WithDevice();
    Value perspective = CallByName("matrix_build_projection_perspective", {R(4), R(2), R(1), R(3)});
    CallByName("matrix_set", {R(1), perspective});
    View2D v = GR_GetView2D();
    EXPECT_EQ(v.width, 1.0f);  // no room
    EXPECT_EQ(v.height, 1.0f);

    Graphics_Seams().roomSize = [](int32_t* w, int32_t* h) {
        *w = 1024;
        *h = 768;
        return true;
    };
    CallByName("matrix_set", {R(1), perspective});
    v = GR_GetView2D();
    EXPECT_EQ(v.width, 1024.0f);
    EXPECT_EQ(v.height, 768.0f);
    EXPECT_NEAR(GR_GetCullRect().bottom, 768.999f, 1e-3);
    EXPECT_TRUE(GR_Matrix_Changed());
}

}  // namespace
}  // namespace brennik::test
