#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/maths/function_math.h"
#include "data/maths/random.h"
#include "runtime/error.h"
#include "support/runtime_fixture.h"

using brennik::test::CallBuiltin;
using brennik::test::RaisedByBuiltin;
using brennik::test::Value;

namespace {

// Goldens computed by a separate model of the generator (WELL512a with the
// 214013 / 2531011 seed fill), not by this code.
const uint32_t kSeed42Outputs[] = {513189732u, 1578891830u, 2273723768u, 3277979449u, 3202350501u, 3350917736u};
const uint32_t kSeed0Outputs[] = {3473694700u, 3873705934u, 1301109006u, 3997463045u};
const double kSeed42IRandom100[] = {4, 34, 94, 44, 69, 21, 87, 74, 20, 15, 71, 10};
const double kSeed42IRandomTrillion[] = {774278000124.0, 495829192422.0, 54048767839.0, 800201769904.0};
const double kMaskedSeed7IRandomMinus1000[] = {-166, -43, -588, -197, -379, -31};

class RandomTest : public brennik::test::RuntimeTest {
protected:
    void TearDown() override
    {
        Random_SeedReadOnly = false;
        Random_SetClockSource(nullptr);
        Random_SetSeed(0);
        RuntimeTest::TearDown();
    }
};

double CallReal(BuiltinFunction function, std::vector<Value> args)
{
    Value result = CallBuiltin(function, std::move(args));
    EXPECT_EQ(result.kind(), VALUE_REAL);
    return result->real;
}

Value R(double d) { return Value::Real(d); }

TEST_F(RandomTest, IRandomAfterSeed42MatchesTheGoldenSequence)
{
    CallBuiltin(F_RandomSetSeed, {R(42)});
    for (double expected : kSeed42IRandom100) EXPECT_EQ(CallReal(F_IRandom, {R(100)}), expected);

    CallBuiltin(F_RandomSetSeed, {R(42)});
    for (double expected : kSeed42IRandomTrillion) EXPECT_EQ(CallReal(F_IRandom, {R(1e12)}), expected);
}

TEST_F(RandomTest, SeedingRulesFillTheStateAsSpecified)
{
    Random_SetSeed(42);
    for (uint32_t expected : kSeed42Outputs) EXPECT_EQ(Random_Next(), expected);
    Random_SetSeed(0);
    for (uint32_t expected : kSeed0Outputs) EXPECT_EQ(Random_Next(), expected);

    RandomState state;
    Random_SetSeed(0);
    Random_SaveState(&state);
    EXPECT_EQ(state.words[0], 38u);  // 2531011 >> 16
    EXPECT_EQ(state.index, 0u);
    EXPECT_EQ(state.seed, 0u);
    Random_SetSeedMasked(1);
    Random_SaveState(&state);
    EXPECT_EQ(state.words[0], 2745024u);  // 214013 + 2531011
    EXPECT_EQ(state.seed, 1u);
}

TEST_F(RandomTest, SetSeedWithOtherArgumentCountsUsesTheMaskedRule)
{
    CallBuiltin(F_RandomSetSeed, {R(7), R(0)});
    for (double expected : kMaskedSeed7IRandomMinus1000) EXPECT_EQ(CallReal(F_IRandom, {R(-1000)}), expected);
    EXPECT_EQ(CallReal(F_RandomGetSeed, {}), 7.0);
}

TEST_F(RandomTest, GetSeedAndReseedingRepeatTheSequence)
{
    Value result = CallBuiltin(F_RandomSetSeed, {R(42)});
    EXPECT_EQ(result.kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallReal(F_RandomGetSeed, {}), 42.0);
    std::vector<double> first;
    for (int i = 0; i < 20; ++i) first.push_back(CallReal(F_Random, {R(1)}));
    CallBuiltin(F_RandomSetSeed, {R(42)});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(CallReal(F_Random, {R(1)}), first[i]);

    // The seed is read as an unsigned 32-bit number.
    CallBuiltin(F_RandomSetSeed, {R(-1)});
    EXPECT_EQ(CallReal(F_RandomGetSeed, {}), 4294967295.0);
}

TEST_F(RandomTest, SnapshotsReproduceTheSameOutputs)
{
    Random_SetSeed(1234);
    for (int i = 0; i < 7; ++i) Random_Next();  // mid-cycle index
    RandomState saved;
    Random_SaveState(&saved);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(Random_Next());
    Random_SetSeed(99);
    Random_RestoreState(&saved);
    for (uint32_t value : expected) EXPECT_EQ(Random_Next(), value);
}

TEST_F(RandomTest, DrawsStayInTheirRanges)
{
    Random_SetSeed(17);
    std::set<double> seenIRandom, seenRange;
    for (int i = 0; i < 2000; ++i) {
        uint32_t below = Random_IntBelow(-6);
        EXPECT_LT(below, 6u);
        double r = CallReal(F_IRandom, {R(-3)});
        EXPECT_TRUE(r >= -3 && r <= 0) << r;
        seenIRandom.insert(r);
        double ir = CallReal(F_IRandomRange, {R(5), R(2)});
        EXPECT_TRUE(ir >= 2 && ir <= 5) << ir;
        seenRange.insert(ir);
        double rr = CallReal(F_RandomRange, {R(5), R(2)});
        EXPECT_TRUE(rr >= 2 && rr < 5) << rr;
        double neg = CallReal(F_Random, {R(-4)});
        EXPECT_TRUE(neg <= 0 && neg > -4) << neg;
    }
    EXPECT_EQ(seenIRandom.size(), 4u);
    EXPECT_EQ(seenRange.size(), 4u);
    EXPECT_EQ(CallReal(F_IRandom, {R(0)}), 0.0);
    EXPECT_EQ(CallReal(F_Random, {R(0)}), 0.0);
}

TEST_F(RandomTest, ExtremeIntegerBoundsDoNotFault)
{
    const int64_t lo = std::numeric_limits<int64_t>::min();
    const int64_t hi = std::numeric_limits<int64_t>::max();
    Random_SetSeed(1);
    CallReal(F_IRandom, {Value::Int64(hi)});
    CallReal(F_IRandom, {Value::Int64(lo)});
    CallReal(F_IRandomRange, {Value::Int64(lo), Value::Int64(hi)});
    EXPECT_GE(Random_Int64Below(hi), 0);
    EXPECT_LE(Random_Int64Below(lo), 0);
}

TEST_F(RandomTest, ReadOnlySeedRaisesAndThenSeedsWhenTheErrorReturns)
{
    Random_SeedReadOnly = true;
    EXPECT_EQ(RaisedByBuiltin(F_RandomSetSeed, {R(5)}), "The random number seed is set to be read-only");
    EXPECT_EQ(RaisedByBuiltin(F_Randomize, {}), "The random number seed is set to be read-only");

    ErrorSuppressGuard suppress;
    CallBuiltin(F_RandomSetSeed, {R(5)});
    EXPECT_EQ(Random_GetSeed(), 5u);
}

int64_t FixedClock() { return 0x0000000123456789; }

TEST_F(RandomTest, RandomizeSeedsFromTheClockWithTheMaskedRule)
{
    EXPECT_EQ(Random_SeedFromTime(0x0000000123456789), 1154237647u);  // computed independently
    Random_SetClockSource(FixedClock);
    EXPECT_EQ(CallReal(F_Randomize, {}), 1154237647.0);
    EXPECT_EQ(Random_GetSeed(), 1154237647u);
    uint32_t drawn = Random_Next();
    Random_SetSeedMasked(1154237647u);
    EXPECT_EQ(Random_Next(), drawn);
}

}  // namespace
