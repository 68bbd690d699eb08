// Game code against plain C++. Each workload is written twice: as a game
// writes it against the runtime's C++ interface (every local a bsl::Value,
// the workload a bsl::Script, built-ins called through their name slots),
// and as plain C++ doing the same work. Each iteration runs both, so the two
// share the machine's state; the reported time is the game code's, and the
// counters give the plain version's time and the ratio between them. Times
// are the process's CPU time, so that other loads on a shared machine do not
// land in either side of the ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/arrays/array_builtins.h"
#include "data/strings/string_builtins.h"
#include "runtime/builtin_variables.h"
#include "runtime/compiled_code.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/script_api.h"
#include "runtime/variable_global.h"

namespace {

bsl::Builtin array_push("array_push");
bsl::Builtin array_length("array_length");
bsl::Builtin string_join_ext("string_join_ext");
bsl::Var member_x("x");
bsl::Var member_y("y");

// The runtime as the data-file loader leaves it before the first frame, with
// the array and string built-ins and this file's name slots resolved.
void StartGame()
{
    static const bool started = [] {
        MemoryManager_EnablePools();
        Function_Clear();
        Function_Array_Register();
        Function_String_Register();
        Variable_BuiltIn_Init();
        Variable_Global_Init();
        const CompiledCodeDescriptor* game = bsl::RegisterGame();
        Code_RegisterCompiled(game);
        GC_Shutdown();
        Code_FetchCompiled();
        Code_ResolvePreRegistered();
        GC_InitGlobalObject(false);
        Code_ResolveAfterLoad();
        return true;
    }();
    (void)started;
}

// Frees what an iteration left behind; not part of either time.
void CollectGarbage()
{
    GC_Collect(GC_OLDEST_GENERATION);
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Times one run. The work is called through std::function so that the
// compiler cannot move a pure computation across the clock reads.
[[gnu::noinline]] double Timed(const std::function<void()>& work)
{
    const double start = CpuSeconds();
    work();
    return CpuSeconds() - start;
}

// Runs the game code (timed for the benchmark) and the plain C++ version
// (timed aside) once per iteration; reports the plain time and the ratio.
void Compare(benchmark::State& state, const std::function<void()>& game, const std::function<void()>& plain)
{
    StartGame();
    double gameTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        double gameSeconds = Timed(game);
        state.SetIterationTime(gameSeconds);
        gameTotal += gameSeconds;
        plainTotal += Timed(plain);
        CollectGarbage();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainTotal / iterations * 1e3;
    state.counters["ratio"] = plainTotal > 0 ? gameTotal / plainTotal : 0;
}

// Calls a compiled script the way the engine does.
bsl::Value RunScript(CompiledScriptFunction script, const bsl::Value& argument)
{
    bsl::Value result;
    RValue* args[] = {const_cast<RValue*>(argument.Raw())};
    script(nullptr, nullptr, result.Raw(), 1, args);
    return result;
}

// --- fib(n), recursive ---

RValue* bsl_Script_fib(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** argv)
{
    bsl::Script s("bsl_Script_fib", self, other, result, argc, argv);
    bsl::Value n = s.Arg(0);
    s.Line(2);
    if (n < 2) return s.Return(n);
    s.Line(3);
    return s.Return(s.Call(bsl_Script_fib, n - 1) + s.Call(bsl_Script_fib, n - 2));
}

[[gnu::noinline]] double PlainFib(double n) { return n < 2 ? n : PlainFib(n - 1) + PlainFib(n - 2); }

double PlainFibOf(int n)
{
    double input = n;
    benchmark::DoNotOptimize(input);
    return PlainFib(input);
}


// --- An array filled with array_push, then summed by index ---

// The sum that both array workloads end with, from line 4 on.
bsl::Value SumByIndex(bsl::Script& s, const bsl::Value& list)
{
    s.Line(4);
    bsl::Value sum = 0;
    s.Line(5);
    bsl::Value length = array_length(s, list);
    for (bsl::Value i = 0; i < length; ++i) sum += list[i.Int()];
    s.Line(6);
    return sum;
}

RValue* bsl_Script_fill_and_sum(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                RValue** argv)
{
    bsl::Script s("bsl_Script_fill_and_sum", self, other, result, argc, argv);
    bsl::Value count = s.Arg(0);
    s.Line(2);
    bsl::Value list = bsl::Value::NewArray();
    s.Line(3);
    for (bsl::Value i = 0; i < count; ++i) array_push(s, list, i);
    return s.Return(SumByIndex(s, list));
}

// The same with the elements stored by index: t[i] = v.
RValue* bsl_Script_fill_by_index(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                 RValue** argv)
{
    bsl::Script s("bsl_Script_fill_by_index", self, other, result, argc, argv);
    bsl::Value count = s.Arg(0);
    s.Line(2);
    bsl::Value list = bsl::Value::NewArray();
    s.Line(3);
    for (bsl::Value i = 0; i < count; ++i) list.Set(i.Int(), i);
    return s.Return(SumByIndex(s, list));
}

double PlainSum(const std::vector<double>& list)
{
    double sum = 0;
    for (size_t i = 0; i < list.size(); ++i) sum += list[i];
    return sum;
}

double PlainFillAndSum(int count)
{
    std::vector<double> list;
    for (int i = 0; i < count; ++i) list.push_back(i);
    return PlainSum(list);
}

double PlainFillByIndex(int count)
{
    std::vector<double> list;
    for (int i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) >= list.size()) list.resize(i + 1);
        list[i] = i;
    }
    return PlainSum(list);
}



// --- Strings pushed, then joined once ---

RValue* bsl_Script_join_words(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                              RValue** argv)
{
    bsl::Script s("bsl_Script_join_words", self, other, result, argc, argv);
    bsl::Value count = s.Arg(0);
    s.Line(2);
    bsl::Value parts = bsl::Value::NewArray();
    bsl::Value word = "word";
    s.Line(3);
    for (bsl::Value i = 0; i < count; ++i) array_push(s, parts, word);
    s.Line(4);
    return s.Return(string_join_ext(s, ",", parts));
}

// The same built up with s += x.
RValue* bsl_Script_append_words(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                                RValue** argv)
{
    bsl::Script s("bsl_Script_append_words", self, other, result, argc, argv);
    bsl::Value count = s.Arg(0);
    s.Line(2);
    bsl::Value text = "";
    bsl::Value word = "word,";
    s.Line(3);
    for (bsl::Value i = 0; i < count; ++i) text += word;
    s.Line(4);
    return s.Return(text);
}

double PlainJoinWords(int count)
{
    std::vector<std::string> parts;
    std::string word = "word";
    for (int i = 0; i < count; ++i) parts.push_back(word);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += ',';
        joined += parts[i];
    }
    return static_cast<double>(joined.size());
}

double PlainAppendWords(int count)
{
    std::string text;
    std::string word = "word,";
    for (int i = 0; i < count; ++i) text += word;
    return static_cast<double>(text.size());
}



// --- Two-member structs stored in an array ---

RValue* bsl_Script_make_points(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc,
                               RValue** argv)
{
    bsl::Script s("bsl_Script_make_points", self, other, result, argc, argv);
    bsl::Value count = s.Arg(0);
    s.Line(2);
    bsl::Value points = bsl::Value::NewArray();
    s.Line(3);
    for (bsl::Value i = 0; i < count; ++i) {
        s.Line(4);
        bsl::Value point = bsl::Value::NewStruct();
        point.Member(member_x) = i;
        point.Member(member_y) = i * 2;
        s.Line(5);
        array_push(s, points, point);
    }
    s.Line(6);
    return s.Return(array_length(s, points));
}

struct PlainPoint {
    double x;
    double y;
};

double PlainMakePoints(int count)
{
    std::vector<std::unique_ptr<PlainPoint>> points;
    for (int i = 0; i < count; ++i) points.push_back(std::make_unique<PlainPoint>(PlainPoint{double(i), i * 2.0}));
    return static_cast<double>(points.size());
}


// --- The workloads ---

struct Workload {
    const char* name;
    CompiledScriptFunction game;
    double (*plain)(int count);
    std::vector<int> counts;
};

const Workload kWorkloads[] = {
    {"BM_GameFib", bsl_Script_fib, PlainFibOf, {30}},
    {"BM_GameArrayPushSum", bsl_Script_fill_and_sum, PlainFillAndSum, {1000000}},
    {"BM_GameArrayIndexSum", bsl_Script_fill_by_index, PlainFillByIndex, {10000}},
    {"BM_GameStringJoin", bsl_Script_join_words, PlainJoinWords, {100000}},
    {"BM_GameStringAppend", bsl_Script_append_words, PlainAppendWords, {10000, 100000}},
    {"BM_GameStructs", bsl_Script_make_points, PlainMakePoints, {1000000}},
};

// Keeps the result of a run alive past the clock read: a number's bits, a
// string's record.
void Keep(const bsl::Value& result) { benchmark::DoNotOptimize(result.Raw()->i64); }

const bool kRegistered = [] {
    for (const Workload& workload : kWorkloads) {
        auto* bench = benchmark::RegisterBenchmark(workload.name, [&workload](benchmark::State& state) {
            const int n = static_cast<int>(state.range(0));
            Compare(
                state, [&workload, n] { Keep(RunScript(workload.game, n)); },
                [&workload, n] { benchmark::DoNotOptimize(workload.plain(n)); });
        });
        for (int count : workload.counts) bench->Arg(count);
        bench->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
