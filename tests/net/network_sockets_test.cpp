#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/socket_table.h"
#include "net/sockets/wire_protocol.h"
#include "net_test_support.h"

using brennik::test::CapturedConsole;
using brennik::test::FiredEvent;
using brennik::test::Frame;
using brennik::test::RaisedByName;
using brennik::test::RaisedMessage;
using brennik::test::TcpPeer;
using brennik::test::UdpPeer;
using brennik::test::Value;
using brennik::test::WaitReadable;
using brennik::test::WaitWritable;
using brennik::test::Word;

namespace {

class NetworkSocketsTest : public brennik::test::NetTest {
protected:
    static Value Real(double d) { return Value::Real(d); }
    static Value Text(const char* text) { return Value::String(text); }

    int32_t CreateSocket(int kind) { return static_cast<int32_t>(CallReal("network_create_socket", {Real(kind)})); }

    // A raw TCP socket connected to the peer, the peer's side accepted.
    int32_t ConnectRaw(TcpPeer& peer)
    {
        int32_t s = CreateSocket(eSocketType_tcp);
        EXPECT_EQ(CallReal("network_connect_raw", {Real(s), Text("127.0.0.1"), Real(peer.Port())}), 0);
        EXPECT_TRUE(peer.Accept());
        return s;
    }

    // Sends from the peer, waits until the socket sees the bytes, and runs
    // one step.
    std::vector<FiredEvent> DeliverFromPeer(TcpPeer& peer, int32_t s, const std::string& bytes)
    {
        EXPECT_TRUE(peer.Send(bytes));
        EXPECT_TRUE(WaitReadable(HandleOf(s)));
        return Step();
    }

    static int PortOfSocket(int32_t s) { return brennik::test::PortOf(HandleOf(s)); }
};

TEST_F(NetworkSocketsTest, RawTcpDataArrivesAsOneEventPerReadWithABufferOfThatRead)
{
    TcpPeer peer;
    int32_t s = ConnectRaw(peer);
    ASSERT_EQ(s, 0);

    std::vector<FiredEvent> first = DeliverFromPeer(peer, s, "0123456789");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].eventNumber, 68);
    EXPECT_EQ(first[0].type, 3);
    EXPECT_EQ(first[0].id, s);
    EXPECT_EQ(first[0].size, 10);
    EXPECT_TRUE(first[0].bufferLive);
    EXPECT_EQ(first[0].bytes, "0123456789");
    EXPECT_EQ(first[0].port, peer.Port());
    EXPECT_EQ(first[0].ip, "[::ffff:127.0.0.1]:" + std::to_string(peer.Port()));
    EXPECT_EQ(Buffer_GetFromIndex(first[0].buffer), nullptr) << "the buffer lives only during its event";

    std::vector<FiredEvent> second = DeliverFromPeer(peer, s, "abcde");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].size, 5);
    EXPECT_EQ(second[0].bytes, "abcde");

    EXPECT_TRUE(Step().empty());
}

TEST_F(NetworkSocketsTest, RawSendGoesOutWithoutAHeader)
{
    TcpPeer peer;
    int32_t s = ConnectRaw(peer);
    EXPECT_EQ(CallReal("network_send_raw", {Real(s), BufferWith("ping\n"), Real(5)}), 5);
    EXPECT_EQ(peer.Receive(5), "ping\n");
    // A count past the buffer's end is cut to the buffer.
    EXPECT_EQ(CallReal("network_send_raw", {Real(s), BufferWith("abc"), Real(1000)}), 3);
    EXPECT_EQ(peer.Receive(3), "abc");
    EXPECT_EQ(CapturedConsole().find("WARNING"), std::string::npos);
}

TEST_F(NetworkSocketsTest, ThreeDatagramsInOneStepGiveThreeEventsInOrderWithTheSender)
{
    UdpPeer peer;
    int32_t s = CreateSocket(eSocketType_udp);
    // The socket gets its port from the system at its first send.
    EXPECT_EQ(CallReal("network_send_udp_raw", {Real(s), Text("127.0.0.1"), Real(peer.Port()), BufferWith("hi"),
                                               Real(2)}),
              2);
    EXPECT_EQ(peer.Receive(), "hi");
    int port = PortOfSocket(s);
    ASSERT_NE(port, 0);

    for (const char* datagram : {"first", "second", "third"}) ASSERT_TRUE(peer.SendTo(port, datagram));
    ASSERT_TRUE(WaitReadable(HandleOf(s)));
    std::vector<FiredEvent> fired = Step();
    ASSERT_EQ(fired.size(), 3u);
    const char* expected[] = {"first", "second", "third"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fired[i].type, 3);
        EXPECT_EQ(fired[i].id, s);
        EXPECT_EQ(fired[i].bytes, expected[i]);
        EXPECT_EQ(fired[i].size, static_cast<double>(fired[i].bytes.size()));
        EXPECT_EQ(fired[i].ip, "127.0.0.1");
        EXPECT_EQ(fired[i].port, peer.Port());
    }
}

TEST_F(NetworkSocketsTest, FramedDatagramsCarryTheHeaderBothWays)
{
    UdpPeer peer;
    int32_t s = CreateSocket(eSocketType_udp);
    EXPECT_EQ(CallReal("network_send_udp", {Real(s), Text("localhost"), Real(peer.Port()), BufferWith("hello"),
                                           Real(5)}),
              17);
    EXPECT_EQ(peer.Receive(), Frame("hello"));

    ASSERT_TRUE(peer.SendTo(PortOfSocket(s), Frame("payload")));
    ASSERT_TRUE(peer.SendTo(PortOfSocket(s), std::string("\0\0", 2)));  // an empty-ish datagram is no stopper
    ASSERT_TRUE(peer.SendTo(PortOfSocket(s), ""));
    ASSERT_TRUE(peer.SendTo(PortOfSocket(s), "after"));
    ASSERT_TRUE(WaitReadable(HandleOf(s)));
    std::vector<FiredEvent> fired = Step();
    std::vector<std::string> bytes;
    for (const FiredEvent& event : fired) bytes.push_back(event.bytes);
    EXPECT_EQ(bytes, (std::vector<std::string>{"payload", std::string("\0\0", 2), "", "after"}));
}

TEST_F(NetworkSocketsTest, UdpSendsRefuseWhatTheyCannotDo)
{
    int32_t tcp = CreateSocket(eSocketType_tcp);
    int32_t udp = CreateSocket(eSocketType_udp);
    struct Case {
        int32_t socket;
        Value buffer;
        double result;
        const char* console;
    };
    Case cases[] = {
        {tcp, BufferWith("x"), -1, "network_send_udp_raw() - can only send UDP on UDP sockets\n"},
        {99, BufferWith("x"), -1, ""},
        {udp, Value::Ref(REFTYPE_BUFFER, 77), -1, ""},
    };
    for (Case& c : cases) {
        CapturedConsole().clear();
        EXPECT_EQ(CallReal("network_send_udp_raw", {Real(c.socket), Text("127.0.0.1"), Real(9), c.buffer, Real(1)}),
                  c.result);
        EXPECT_EQ(CapturedConsole(), c.console);
    }
}

TEST_F(NetworkSocketsTest, TableHoldsExactly1024SocketsAndReusesTheLowestFreeRow)
{
    // TCP sockets hold no system handle until they connect, so the file limit
    // does not come first.
    for (int i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(CreateSocket(eSocketType_tcp), i);
    EXPECT_EQ(RaisedMessage([&] { CreateSocket(eSocketType_tcp); }), "Cannot allocate any more sockets");
    Call("network_destroy", {Real(5)});
    EXPECT_EQ(CreateSocket(eSocketType_tcp), 5);
}

TEST_F(NetworkSocketsTest, AsyncConnectGivesExactlyOneConnectEvent)
{
    TcpPeer peer;
    int32_t s = CreateSocket(eSocketType_tcp);
    EXPECT_EQ(CallReal("network_connect_raw_async", {Real(s), Text("127.0.0.1"), Real(peer.Port())}), s);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitWritable(HandleOf(s)));
    std::vector<FiredEvent> fired = Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].type, 4);
    EXPECT_EQ(fired[0].id, s);
    EXPECT_EQ(fired[0].succeeded, 1);
    EXPECT_EQ(fired[0].port, peer.Port());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Step().empty());
    EXPECT_FALSE(g_network_async_connect) << "the async connect sets the switch only for its call";

    // The connected socket then carries data.
    std::vector<FiredEvent> data = DeliverFromPeer(peer, s, "late");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].bytes, "late");
}

TEST_F(NetworkSocketsTest, AsyncConnectToAClosedPortReportsFailureOnce)
{
    int port;
    {
        TcpPeer probe;
        port = probe.Port();
    }
    Call("network_set_config", {Real(1), Value::Bool(true)});
    int32_t s = CreateSocket(eSocketType_tcp);
    double started = CallReal("network_connect_raw", {Real(s), Text("127.0.0.1"), Real(port)});
    if (started != 0) GTEST_SKIP() << "the refusal came at once";
    ASSERT_TRUE(WaitWritable(HandleOf(s)));
    std::vector<FiredEvent> fired = Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].type, 4);
    EXPECT_EQ(fired[0].succeeded, 0);
    EXPECT_NE(CapturedConsole().find("Socket(0): Connection failed ("), std::string::npos);
    EXPECT_TRUE(Step().empty());
}

TEST_F(NetworkSocketsTest, BlockingConnectToAClosedPortFailsAndTheRowStaysUsable)
{
    int closedPort;
    {
        TcpPeer probe;
        closedPort = probe.Port();
    }
    int32_t s = CreateSocket(eSocketType_tcp);
    EXPECT_LT(CallReal("network_connect_raw", {Real(s), Text("127.0.0.1"), Real(closedPort)}), 0);
    EXPECT_NE(CapturedConsole().find("Socket(0): Connection to 127.0.0.1 failed ("), std::string::npos);
    EXPECT_EQ(HandleOf(s), -1);

    TcpPeer peer;
    EXPECT_EQ(CallReal("network_connect_raw", {Real(s), Text("127.0.0.1"), Real(peer.Port())}), 0);
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(DeliverFromPeer(peer, s, "ok").size(), 1u);
}

TEST_F(NetworkSocketsTest, PeerThatClosesOrResetsNeverCrashesTheClient)
{
    for (bool reset : {false, true}) {
        TcpPeer peer;
        int32_t s = ConnectRaw(peer);
        ASSERT_TRUE(peer.Send("bye"));
        ASSERT_TRUE(WaitReadable(HandleOf(s)));
        peer.Close(reset);
        // Whatever arrived before the end is delivered (a reset may drop it);
        // then nothing more, and the step goes on.
        std::vector<FiredEvent> fired = Step();
        EXPECT_LE(fired.size(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Step().empty());
        // Sending to the closed peer fails in time without a signal.
        double last = 0;
        for (int i = 0; i < 50 && last >= 0; ++i)
            last = CallReal("network_send_raw", {Real(s), BufferWith(std::string(4096, 'x')), Real(4096)});
        EXPECT_EQ(last, -1) << (reset ? "reset" : "close");
        Call("network_destroy", {Real(s)});
    }
}

TEST_F(NetworkSocketsTest, FloodIsReadInBoundedStepsAndArrivesWhole)
{
    TcpPeer peer;
    int32_t s = ConnectRaw(peer);
    kvSocket* socket = SocketTable_GetSocket(s);
    const size_t total = 12u * 1024u * 1024u;
    std::string sent(total, '\0');
    for (size_t i = 0; i < total; ++i) sent[i] = static_cast<char>('a' + (i * 7) % 26);

    // The peer writes as fast as the client lets it while the client steps.
    int fd = peer.Client();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    size_t written = 0;
    std::string received;
    size_t largestStep = 0;
    for (int step = 0; step < 2000 && received.size() < total; ++step) {
        while (written < total) {
            ssize_t n = send(fd, sent.data() + written, total - written, MSG_NOSIGNAL);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        WaitReadable(HandleOf(s), 50);
        size_t before = received.size();
        for (const FiredEvent& event : Step()) received += event.bytes;
        largestStep = std::max(largestStep, received.size() - before);
        EXPECT_LE(socket->m_receiveBlock.Size(), static_cast<size_t>(kMaxStreamBytesPerStep));
    }
    EXPECT_EQ(received.size(), total);
    EXPECT_TRUE(received == sent) << "bytes arrive whole and in order";
    EXPECT_LE(largestStep, static_cast<size_t>(kMaxStreamBytesPerStep));
}

TEST_F(NetworkSocketsTest, EngineHandshakeThenFramedPacketsBothWays)
{
    TcpPeer peer;
    int32_t s = CreateSocket(eSocketType_tcp);
    EXPECT_EQ(CallReal("network_connect_async", {Real(s), Text("127.0.0.1"), Real(peer.Port())}), s);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send(std::string(reinterpret_cast<const char*>(kGreeting), kGreetingSize)));
    ASSERT_TRUE(WaitReadable(HandleOf(s)));
    // One step finishes the connect and starts the handshake, the next takes
    // the greeting and answers it.
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(Step().empty());
    std::string reply = peer.Receive(16);
    EXPECT_EQ(reply, Word(kHandshakeReplyWord1) + Word(kHandshakeReplyWord2) + Word(16) + Word(0));

    ASSERT_TRUE(peer.Send(Word(kHandshakeConfirmWord1) + Word(kHandshakeConfirmWord2) + Word(12)));
    ASSERT_TRUE(WaitReadable(HandleOf(s)));
    std::vector<FiredEvent> connected = Step();
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].type, 4);
    EXPECT_EQ(connected[0].succeeded, 1);
    EXPECT_NE(CapturedConsole().find("Socket(0): Handshake completed.\n"), std::string::npos);

    EXPECT_EQ(CallReal("network_send_packet", {Real(s), BufferWith("data"), Real(4)}), 16);
    EXPECT_EQ(peer.Receive(16), Frame("data"));

    // A frame split 7 + rest over two reads is one event.
    std::string frame = Frame("together");
    EXPECT_TRUE(DeliverFromPeer(peer, s, frame.substr(0, 7)).empty());
    std::vector<FiredEvent> fired = DeliverFromPeer(peer, s, frame.substr(7));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].bytes, "together");

    // Raw sends on it still go, with the warning.
    EXPECT_EQ(CallReal("network_send_raw", {Real(s), BufferWith("r"), Real(1)}), 1);
    EXPECT_NE(CapturedConsole().find("WARNING: network_send_raw() called on NON-RAW socket"), std::string::npos);
}

TEST_F(NetworkSocketsTest, GreetingThatDiffersInItsLastByteFailsTheHandshake)
{
    TcpPeer peer;
    int32_t s = CreateSocket(eSocketType_tcp);
    Call("network_set_config", {Real(1), Value::Bool(true)});
    EXPECT_EQ(CallReal("network_connect", {Real(s), Text("127.0.0.1"), Real(peer.Port())}), 0);
    ASSERT_TRUE(peer.Accept());
    std::string greeting(reinterpret_cast<const char*>(kGreeting), kGreetingSize);
    greeting.back() = '!';
    ASSERT_TRUE(peer.Send(greeting));
    ASSERT_TRUE(WaitReadable(HandleOf(s)));
    std::vector<FiredEvent> fired;
    for (int i = 0; i < 5 && fired.empty(); ++i) fired = Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].type, 4);
    EXPECT_EQ(fired[0].succeeded, 0);
    EXPECT_NE(CapturedConsole().find("Socket(0): Handshake step 1 failed (format mismatch).\n"), std::string::npos);
    EXPECT_EQ(HandleOf(s), -1);
}

TEST_F(NetworkSocketsTest, MessageSizeLimitSkipsLargerFrames)
{
    TcpPeer peer;
    int32_t s = ConnectRaw(peer);
    // Framed traffic on a socket switched back from raw.
    SocketTable_GetSocket(s)->m_raw = false;
    EXPECT_EQ(CallReal("network_set_config", {Real(8), Real(s), Real(100)}), 0);
    std::vector<FiredEvent> fired =
        DeliverFromPeer(peer, s, Frame(std::string(101, 'x')) + Frame(std::string(100, 'y')));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].size, 100);
    EXPECT_NE(CapturedConsole().find("WARNING: Discarding 101 byte message on socket 0 - use network_set_config() to "
                                     "increase message size limit\n"),
              std::string::npos);
}

TEST_F(NetworkSocketsTest, BuiltinsRefuseBadArgumentsWithTheirTexts)
{
    int32_t tcp = CreateSocket(eSocketType_tcp);
    int32_t udp = CreateSocket(eSocketType_udp);
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* raised;
    };
    std::vector<Case> cases = {
        {"network_create_socket", {Real(2)}, "Error: Bluetooth not yet implemented"},
        {"network_send_raw", {Real(tcp), BufferWith("x"), Real(1), Real(3)},
         "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {"network_send_raw", {Real(tcp), BufferWith("x"), Real(1), Real(4)},
         "network_send_raw() - Invalid 'options' parameter"},
        {"network_send_raw", {Real(tcp), BufferWith("x"), Real(1), Real(1)},
         "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
        {"network_send_raw", {Real(tcp), BufferWith("x"), Real(1), Real(2)},
         "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
        {"network_set_config", {Real(9), Real(0)}, "network_set_config : unknown parameter"},
        {"network_connect_raw", {Real(-1), Text("127.0.0.1"), Real(1)}, "Illegal socket index"},
        {"network_connect_raw", {Real(udp + 5), Text("127.0.0.1"), Real(1)}, "Illegal socket index"},
        {"network_connect", {Real(tcp), Text("127.0.0.1")}, "Illegal argument count"},
        {"network_send_broadcast", {Real(udp), Real(9), Value::Ref(REFTYPE_BUFFER, 55), Real(1)},
         "Illegal Buffer ID"},
    };
    for (Case& c : cases) {
        std::string raised = RaisedByName(c.name, c.args);
        EXPECT_EQ(raised, c.raised) << c.name;
    }
    LiveWallpaper_SetActive(true);
    EXPECT_EQ(RaisedMessage([&] { CreateSocket(eSocketType_tcp); }),
              "Error :: network_create_socket invalid in a Live Wallpaper\n");
}

TEST_F(NetworkSocketsTest, SendsOnTheWrongKindOfRowPrintAndReturnMinusOne)
{
    int32_t udp = CreateSocket(eSocketType_udp);
    int32_t tcp = CreateSocket(eSocketType_tcp);
    struct Case {
        const char* name;
        int32_t socket;
        const char* console;
    };
    const Case cases[] = {
        {"network_send_packet", udp, "network_send_packet() - can only be used on TCP sockets\n"},
        {"network_send_raw", udp, "network_send_raw() - can only be used on TCP sockets\n"},
        {"network_send_packet", 500, ""},
        {"network_send_raw", -3, ""},
        // Not connected: the send itself fails.
        {"network_send_packet", tcp, ""},
    };
    for (const Case& c : cases) {
        CapturedConsole().clear();
        EXPECT_EQ(CallReal(c.name, {Real(c.socket), BufferWith("abc"), Real(3)}), -1) << c.name;
        EXPECT_EQ(CapturedConsole(), c.console) << c.name;
    }
    CapturedConsole().clear();
    EXPECT_EQ(CallReal("network_send_broadcast", {Real(tcp), Real(9), BufferWith("abc"), Real(3)}), -1);
    EXPECT_EQ(CapturedConsole(), "network_send_broadcast - can only send broadcast on UDP sockets\n");
}

TEST_F(NetworkSocketsTest, WebSocketAndUnknownKindsAreRefusedWithoutARow)
{
    EXPECT_EQ(CreateSocket(eSocketType_ws), -1);
    EXPECT_EQ(CapturedConsole(), "WebSocket is only available on Windows 8 and newer");
    EXPECT_EQ(CreateSocket(eSocketType_wss), -1);
    EXPECT_EQ(CreateSocket(42), -1);
    EXPECT_EQ(CreateSocket(eSocketType_tcp), 0);
}

TEST(SocketErrorTextTest, EachKindOfSocketErrorHasItsOwnConsoleLine)
{
    struct Case {
        SocketErrorKind kind;
        const char* text;
    };
    const Case cases[] = {
        {SocketErrorKind::Interrupted, "Error (WSAEINTR): interrupted system call\n"},
        {SocketErrorKind::BadHandle, "Error (WSAEBADF): bad file number\n"},
        {SocketErrorKind::AccessDenied, "Error (WSAEACCES): permission denied\n"},
        {SocketErrorKind::BadAddress, "Error (WSAEFAULT): bad address\n"},
        {SocketErrorKind::InvalidArgument, "Error (WSAEINVAL): invalid argument\n"},
        {SocketErrorKind::TooManyFiles, "Error (WSAEMFILE): too many open files\n"},
        {SocketErrorKind::WouldBlock, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {SocketErrorKind::InProgress, "Error (WSAEINPROGRESS): operation now in progress\n"},
        {SocketErrorKind::AlreadyInProgress, "Error (WSAEALREADY): operation already in progress\n"},
        {SocketErrorKind::NotSocket, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
        {SocketErrorKind::DestinationRequired, "Error (WSAEDESTADDRREQ): destination address required\n"},
        {SocketErrorKind::ProtocolType, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
        // The engine's own spelling, kept letter for letter.
        {SocketErrorKind::ProtocolNotSupported, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
        {SocketErrorKind::OperationNotSupported, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
        {SocketErrorKind::TimedOut, "Error (WSAETIMEDOUT): Connection timed out.\n"},
        {SocketErrorKind::ConnectionRefused, "Error (WSAECONNREFUSED): Connection refused.\n"},
        {SocketErrorKind::MessageTooLong, "Error (WSAEMSGSIZE): message too long\n"},
        {SocketErrorKind::NoProtocolOption, "Error (WSAENOPROTOOPT): bad protocol option\n"},
    };
    for (const Case& c : cases) {
        const char* text = Socket_ErrorText(c.kind);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(Socket_ErrorText(SocketErrorKind::Other), nullptr) << "other errors print nothing";
}

TEST_F(NetworkSocketsTest, ResolvePrefersIPv4InDottedForm)
{
    struct Case {
        const char* host;
        const char* text;
    };
    for (const Case& c : {Case{"localhost", "127.0.0.1"}, Case{"127.0.0.1", "127.0.0.1"}, Case{"::1", "::1"},
                          Case{"::ffff:10.0.0.9", "10.0.0.9"}, Case{"fe80::5%1", "fe80::5%1"}, Case{"", ""}}) {
        Value result = Call("network_resolve", {Text(c.host)});
        EXPECT_STREQ(RValue_TextOrEmpty(result.get()), c.text) << c.host;
    }
}

TEST_F(NetworkSocketsTest, CreateSocketExtOnAPortInUseFailsBothBindsAndFreesTheRow)
{
    // The port is held by a loopback socket, so the socket's bind on every
    // address (which covers loopback) must fail.
    UdpPeer holder;
    int32_t before = CreateSocket(eSocketType_udp);
    EXPECT_EQ(CallReal("network_create_socket_ext", {Real(eSocketType_udp), Real(holder.Port())}), -1);
    EXPECT_NE(CapturedConsole().find("): Can't bind port\n"), std::string::npos);
    EXPECT_NE(CapturedConsole().find("Setting SO_REUSEADDR and retrying..."), std::string::npos);
    EXPECT_NE(CapturedConsole().find("): Can't bind port even with SO_REUSEADDR\n"), std::string::npos);
    EXPECT_EQ(CreateSocket(eSocketType_udp), before + 1);
}

}  // namespace
