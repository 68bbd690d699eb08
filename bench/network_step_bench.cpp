// Cost of one frame's share of received packets: the bytes of n framed
// packets are cut into packets, each becomes a buffer, a ds_map and a posted
// asynchronous event, and the asynchronous step fires them all. A hostile
// peer decides n, so the cost has to grow with n and no faster: 10,000
// packets should cost about ten times 1,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/buffers/buffer_builtins.h"
#include "net/async/async_events.h"
#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_table.h"
#include "net/sockets/wire_protocol.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {

void StartRuntime()
{
    static const bool started = [] {
        MemoryManager_EnablePools();
        GC_SetThreadSetting(false);
        GC_InitGlobalObject(false);
        Buffer_InitLocks();
        return true;
    }();
    (void)started;
}

// n framed packets of `payload` bytes each, back to back, as one read.
std::vector<uint8_t> Frames(int64_t n, int32_t payload)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(n) * static_cast<size_t>(kFrameHeaderSize + payload));
    for (int64_t i = 0; i < n; ++i) {
        uint8_t header[kFrameHeaderSize];
        Wire_WriteFrameHeader(header, payload);
        bytes.insert(bytes.end(), header, header + kFrameHeaderSize);
        bytes.insert(bytes.end(), static_cast<size_t>(payload), static_cast<uint8_t>(i));
    }
    return bytes;
}

void CountEvent(int32_t, int32_t, void* user) { ++*static_cast<int64_t*>(user); }

void BM_FramedPacketsOneStep(benchmark::State& state)
{
    StartRuntime();
    const int64_t n = state.range(0);
    const std::vector<uint8_t> bytes = Frames(n, static_cast<int32_t>(state.range(1)));
    // A connected stream socket of the engine's protocol; the bytes stand for
    // what its read of this frame returned.
    kvSocket socket(0, 0x7FFFFFFF);
    for (auto _ : state) {
        UnpackRange range{bytes.data(), bytes.data() + bytes.size()};
        NetPacket packet{};
        while (UnpackBKS(&socket, &range, &packet)) Socket_DeliverData(&socket, packet.data, packet.length, -1);
        int64_t fired = 0;
        Async_ProcessQueue(&CountEvent, &fired);
        if (fired != n) state.SkipWithError("not every packet fired its event");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FramedPacketsOneStep)
    ->ArgNames({"packets", "payload"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 64})
    ->Args({10000, 64})
    ->Unit(benchmark::kMillisecond);

}  // namespace
