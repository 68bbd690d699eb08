#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/sockets/platform_sockets.h"

namespace {

bool WaitReadable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 2000) == 1;
}

// An IPv4 TCP client of the plain system calls.
int ConnectIPv4(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// 127.0.0.1 in its IPv4-mapped IPv6 form.
SocketAddress LoopbackIPv4(uint16_t port)
{
    const uint8_t bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    return SocketAddress_FromIPv6(bytes, port, 0);
}

// A dual-stack IPv6 listener on loopback with a system-chosen port.
class Listener {
public:
    Listener()
    {
        handle = PlatformSocket_Open(true);
        PlatformSocket_SetV6Only(handle, false);
        PlatformSocket_Bind(handle, LoopbackIPv4(0));
        PlatformSocket_Listen(handle, 4);
        sockaddr_in6 address{};
        socklen_t length = sizeof(address);
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin6_port);
    }
    ~Listener() { PlatformSocket_Close(handle); }
    SocketHandle handle;
    uint16_t port = 0;
};

TEST(PlatformSocketsTest, DualStackListenerAcceptsIPv4PeersAsMappedAddresses)
{
    Listener listener;
    ASSERT_NE(listener.handle, kInvalidSocketHandle);
    int client = ConnectIPv4(listener.port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(WaitReadable(listener.handle));
    SocketAddress peer;
    SocketHandle accepted = PlatformSocket_Accept(listener.handle, &peer);
    ASSERT_NE(accepted, kInvalidSocketHandle);

    EXPECT_EQ(SocketAddress_Family(peer), SocketFamily::IPv6);
    EXPECT_TRUE(SocketAddress_IsIPv4Mapped(peer));
    char text[64];
    ASSERT_TRUE(SocketAddress_HostText(peer, text, sizeof(text)));
    EXPECT_STREQ(text, "127.0.0.1");
    ASSERT_TRUE(SocketAddress_SystemText(peer, text, sizeof(text)));
    EXPECT_EQ(std::string(text), "[::ffff:127.0.0.1]:" + std::to_string(SocketAddress_Port(peer)));

    // Bytes flow both ways, and the count waiting is what was sent.
    ASSERT_EQ(send(client, "hello", 5, 0), 5);
    ASSERT_TRUE(WaitReadable(accepted));
    EXPECT_EQ(PlatformSocket_BytesAvailable(accepted), 5);
    char received[8] = {};
    EXPECT_EQ(PlatformSocket_Recv(accepted, received, sizeof(received)), 5);
    EXPECT_STREQ(received, "hello");
    EXPECT_FALSE(PlatformSocket_PeerClosed(accepted));

    close(client);
    ASSERT_TRUE(WaitReadable(accepted));
    EXPECT_TRUE(PlatformSocket_PeerClosed(accepted));
    PlatformSocket_Close(accepted);
}

TEST(PlatformSocketsTest, SendToAResetPeerFailsWithoutASignal)
{
    Listener listener;
    SocketHandle client = PlatformSocket_Open(true);
    PlatformSocket_SetV6Only(client, false);
    ASSERT_EQ(PlatformSocket_Connect(client, LoopbackIPv4(listener.port)), 0);
    ASSERT_TRUE(WaitReadable(listener.handle));
    SocketHandle accepted = PlatformSocket_Accept(listener.handle, nullptr);
    PlatformSocket_SetLinger(accepted, true, 0);
    PlatformSocket_Close(accepted);  // a reset

    // The first send may still be taken; the ones after the reset fail, and
    // none of them raises SIGPIPE (which would end this test program).
    std::vector<char> bytes(1024, 'x');
    int64_t last = 0;
    for (int i = 0; i < 50 && last >= 0; ++i) last = PlatformSocket_Send(client, bytes.data(), bytes.size());
    EXPECT_EQ(last, -1);
    EXPECT_NE(SocketSystem_LastError(), 0);
    PlatformSocket_Close(client);
}

TEST(PlatformSocketsTest, NonBlockingConnectToAClosedPortReportsRefusal)
{
    // A port that was free a moment ago and has no listener.
    uint16_t port;
    {
        Listener probe;
        port = probe.port;
    }
    SocketHandle client = PlatformSocket_Open(true);
    PlatformSocket_SetV6Only(client, false);
    PlatformSocket_SetNonBlocking(client, true);
    int started = PlatformSocket_Connect(client, LoopbackIPv4(port));
    if (started == 1) {
        ASSERT_EQ(PlatformSocket_WaitWritable(client, 2000), 1);
        int32_t error = 0;
        ASSERT_EQ(PlatformSocket_PendingError(client, &error), 0);
        EXPECT_EQ(SocketSystem_ErrorKind(error), SocketErrorKind::ConnectionRefused);
    } else {
        EXPECT_EQ(started, -1);
        EXPECT_EQ(SocketSystem_ErrorKind(SocketSystem_LastError()), SocketErrorKind::ConnectionRefused);
    }
    PlatformSocket_Close(client);
}

TEST(PlatformSocketsTest, ResolvesLiteralsOfBothFamilies)
{
    struct Case {
        const char* host;
        SocketFamily family;
        const char* text;
    };
    for (const Case& c : {Case{"127.0.0.1", SocketFamily::IPv4, "127.0.0.1"}, Case{"::1", SocketFamily::IPv6, "::1"},
                          Case{"fe80::1%1", SocketFamily::IPv6, "fe80::1%1"}}) {
        std::vector<SocketAddress> found;
        int32_t error = 0;
        ASSERT_TRUE(SocketAddress_Resolve(c.host, &found, &error)) << c.host << " error " << error;
        ASSERT_EQ(found.size(), 1u) << c.host;
        EXPECT_EQ(SocketAddress_Family(found[0]), c.family) << c.host;
        char text[64];
        ASSERT_TRUE(SocketAddress_HostText(found[0], text, sizeof(text)));
        EXPECT_STREQ(text, c.text);
    }
    std::vector<SocketAddress> none;
    EXPECT_FALSE(SocketAddress_Resolve("", &none, nullptr));
    EXPECT_FALSE(SocketAddress_Resolve(nullptr, &none, nullptr));
}

TEST(PlatformSocketsTest, IPv4AddressesMapIntoIPv6)
{
    std::vector<SocketAddress> found;
    ASSERT_TRUE(SocketAddress_Resolve("10.1.2.3", &found, nullptr));
    SocketAddress mapped = SocketAddress_MapToIPv6(found[0]);
    SocketAddress_SetPort(&mapped, 4242);
    EXPECT_TRUE(SocketAddress_IsIPv4Mapped(mapped));
    EXPECT_EQ(SocketAddress_Port(mapped), 4242);
    char text[64];
    ASSERT_TRUE(SocketAddress_HostText(mapped, text, sizeof(text)));
    EXPECT_STREQ(text, "10.1.2.3");
    // A text that does not fit is refused, not cut.
    char tiny[4];
    EXPECT_FALSE(SocketAddress_HostText(mapped, tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");
}

}  // namespace
