#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/sockets/kv_socket.h"
#include "net/sockets/wire_protocol.h"
#include "net_test_support.h"

using brennik::test::CapturedConsole;
using brennik::test::Frame;
using brennik::test::Word;

namespace {

constexpr const char* kMalformed =
    "WARNING: Discarding malformed data on socket 7 - are you mixing raw/non-raw network APIs?\n";

std::string Oversize(int length)
{
    return "WARNING: Discarding " + std::to_string(length) +
           " byte message on socket 7 - use network_set_config() to increase message size limit\n";
}

std::string DebugPacket(const std::string& body)
{
    return Word(0xBE11C0DEu) + Word(44) + Word(static_cast<uint32_t>(12 + body.size())) + body;
}

// Feeds each read to the cutter the way the receive paths do (a stream until
// it yields nothing, a datagram once) and answers the packets of each read.
std::vector<std::vector<std::string>> Cut(kvSocket* socket, const std::vector<std::string>& reads)
{
    std::vector<std::vector<std::string>> packets;
    for (const std::string& read : reads) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(read.data());
        UnpackRange range{bytes, bytes + read.size()};
        NetPacket packet{};
        packets.emplace_back();
        bool datagram = SocketType_IsDatagram(socket->m_kind);
        for (int guard = 0; guard < 1000 && UnpackBKS(socket, &range, &packet); ++guard) {
            packets.back().emplace_back(reinterpret_cast<const char*>(packet.data), static_cast<size_t>(packet.length));
            if (datagram) break;
        }
    }
    return packets;
}

struct CutCase {
    const char* name;
    int32_t kind;
    bool raw;
    int32_t limit;
    std::vector<std::string> reads;
    std::vector<std::vector<std::string>> packets;
    std::string console;  // the warning printed, "" for none
};

class PacketCutterTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        CapturedConsole().clear();
        DebugOverlay_SetOutputHook(brennik::test::CaptureConsole);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        RuntimeTest::TearDown();
    }
};

TEST_F(PacketCutterTest, CutsReadsIntoPackets)
{
    const std::string hello = Frame("hello");
    const std::string three = Frame("three");
    const std::string ten = Frame("0123456789");
    const std::string hi = Frame("hi");
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "{\"line\":" + std::to_string(1000 + i) + ",\"pad\":\"........\"}\n";
    lines.resize(3000, '.');

    const CutCase cases[] = {
        {"a frame header split 7 + rest is delivered once", 0, false, kSocketMessageLimit,
         {hello.substr(0, 7), hello.substr(7)}, {{}, {"hello"}}, ""},
        {"a header split three ways waits for all of it", 0, false, kSocketMessageLimit,
         {hi.substr(0, 3), hi.substr(3, 8), hi.substr(11)}, {{}, {}, {"hi"}}, ""},
        {"two packets in one read give two, an incomplete third waits", 0, false, kSocketMessageLimit,
         {Frame("one") + Frame("two") + three.substr(0, 15), three.substr(15)}, {{"one", "two"}, {"three"}}, ""},
        {"a frame of length 0 is a packet of length 0", 0, false, kSocketMessageLimit, {Frame("")}, {{""}}, ""},
        {"an oversize frame is skipped, its neighbours kept", 0, false, 4,
         {Frame("ok") + Frame("toolong") + Frame("yes")}, {{"ok", "yes"}}, Oversize(7)},
        {"an oversize frame is skipped across reads", 0, false, 4,
         {Frame("abc") + ten.substr(0, 15), ten.substr(15) + Frame("z")}, {{"abc"}, {"z"}}, Oversize(10)},
        {"garbage on a framed stream is dropped with the read", 0, false, kSocketMessageLimit,
         {"GET / HTTP/1.1\r\n\r\n" + Frame("lost"), Frame("next")}, {{}, {"next"}}, kMalformed},
        {"a debugger packet is delivered whole, header included", 0, false, kSocketMessageLimit,
         {DebugPacket("abcd")}, {{DebugPacket("abcd")}}, ""},
        {"a debugger header shorter than itself is malformed", 0, false, kSocketMessageLimit,
         {Word(0xBE11C0DEu) + Word(44) + Word(4) + "pad"}, {{}}, kMalformed},
        {"every raw stream read is one packet", 0, true, kSocketMessageLimit, {lines}, {{lines}}, ""},
        {"a raw stream keeps frames as they are", 0, true, 1, {Frame("x"), "y"}, {{Frame("x")}, {"y"}}, ""},
        {"a datagram without a header is delivered whole", 1, false, kSocketMessageLimit, {"hello"}, {{"hello"}},
         ""},
        {"a framed datagram gives its payload only", 1, false, kSocketMessageLimit, {hello + "trailing"},
         {{"hello"}}, ""},
        {"an oversize datagram is dropped", 1, false, 2, {hello}, {{}}, Oversize(5)},
        {"a datagram cut short inside its frame is delivered whole", 1, false, kSocketMessageLimit,
         {hello.substr(0, 14)}, {{hello.substr(0, 14)}}, ""},
        {"an empty datagram is an empty packet", 1, false, kSocketMessageLimit, {""}, {{""}}, ""},
    };
    for (const CutCase& c : cases) {
        CapturedConsole().clear();
        kvSocket socket(c.kind, c.limit);
        socket.m_index = 7;
        socket.m_raw = c.raw;
        EXPECT_EQ(Cut(&socket, c.reads), c.packets) << c.name;
        EXPECT_EQ(CapturedConsole(), c.console) << c.name;
    }
}

TEST_F(PacketCutterTest, KeptBytesGrowOnlyWithTheBytesThatArrived)
{
    // A header that announces nearly 2 GB on a socket whose limit allows it:
    // nothing is set aside for the announced length.
    kvSocket socket(eSocketType_tcp, 0x7FFFFFFF);
    socket.m_index = 7;
    std::string chunk(65536, 'p');
    Cut(&socket, {Word(0xDEADC0DEu) + Word(12) + Word(0x7FFFFFF0u) + "start"});
    EXPECT_EQ(socket.m_carryOver.size(), 17u);
    EXPECT_LT(socket.m_carryOver.capacity(), 4096u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Cut(&socket, {chunk}), (std::vector<std::vector<std::string>>{{}}));
    EXPECT_EQ(socket.m_carryOver.size(), 17u + 16u * chunk.size());
    EXPECT_LT(socket.m_carryOver.capacity(), 4u * socket.m_carryOver.size());
    EXPECT_EQ(CapturedConsole(), "");
}

TEST_F(PacketCutterTest, SkipsTheRestOfAnOversizeMessageWithoutKeepingIt)
{
    kvSocket socket(eSocketType_tcp, 100);
    socket.m_index = 7;
    std::string big = Frame(std::string(1000, 'b'));
    std::vector<std::string> reads;
    for (size_t at = 0; at < big.size(); at += 100) reads.push_back(big.substr(at, 100));
    reads.back() += Frame("after");
    std::vector<std::vector<std::string>> packets = Cut(&socket, reads);
    EXPECT_EQ(packets.back(), (std::vector<std::string>{"after"}));
    for (size_t i = 0; i + 1 < packets.size(); ++i) EXPECT_TRUE(packets[i].empty()) << i;
    EXPECT_TRUE(socket.m_carryOver.empty());
    EXPECT_EQ(CapturedConsole(), Oversize(1000));
}

}  // namespace
