#include "net/sockets/kv_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/sockets/kv_server.h"
#include "net/sockets/network_process.h"
#include "net/sockets/reliable_udp.h"
#include "net/sockets/socket_events.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/socket_table.h"
#include "net/sockets/wire_protocol.h"
#include "platform/system/clock.h"
#include "runtime/console.h"

bool SocketType_IsStream(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }
bool SocketType_IsDatagram(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }
bool SocketType_IsWebSocket(int32_t kind) { return kind == eSocketType_ws || kind == eSocketType_wss; }

// --- ByteBlock ---

void ByteBlock::Reserve(size_t size)
{
    if (size <= m_size) return;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
    if (m_size > 0) std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_size = size;
}

void ByteBlock::Free()
{
    m_data.reset();
    m_size = 0;
}

// --- The object ---

kvSocket::kvSocket(int32_t kind, int32_t messageLimit) : m_kind(kind), m_messageSizeLimit(messageLimit) {}

kvSocket::kvSocket(SocketHandle handle, int32_t kind, int32_t messageLimit, bool withBlock)
    : m_handle(handle), m_kind(kind), m_messageSizeLimit(messageLimit)
{
    if (withBlock) m_receiveBlock.Reserve(kAcceptedReceiveBlockSize);
}

kvSocket::~kvSocket() { Socket_Close(this); }

void Socket_Close(kvSocket* socket)
{
    socket->m_receiveBlock.Free();
    socket->m_sendBlock.Free();
    socket->m_hasWebSocketProtocol = false;
    socket->m_webSocketProtocol.clear();
    Socket_CloseHandle(socket);
    socket->m_joinedInterfaces.clear();
    socket->m_carryOver.clear();
    socket->m_carryOver.shrink_to_fit();
    socket->m_unpackWork.clear();
    socket->m_unpackWork.shrink_to_fit();
    socket->m_skipRemaining = 0;
}

// --- Connecting ---

namespace {

bool InTime(const kvSocket* socket, int64_t now)
{
    return now - socket->m_connectStartTime <= static_cast<int64_t>(g_network_connect_timeout) * 1000;
}

// Runs the handshake to its end for a blocking connect, letting the table's
// servers work in between (a game may connect to a server it runs itself).
bool RunBlockingHandshake(kvSocket* socket)
{
    socket->m_handshakeStep = HANDSHAKE_STEP_NOT_STARTED;
    for (;;) {
        int32_t result = ProcessBKSHandshake(socket);
        if (result == HANDSHAKE_COMPLETED) return true;
        if (result == HANDSHAKE_FAILED) return false;
        SocketTable_ServiceServers();
        // Waits for the peer's bytes instead of spinning; each handshake step
        // ends at its own time-out.
        if (socket->m_handle != kInvalidSocketHandle) PlatformSocket_WaitReadable(socket->m_handle, 10);
    }
}

}  // namespace

int32_t Socket_Connect(kvSocket* socket, const char* hostOrUrl, int32_t port, bool handshake)
{
    // WebSocket sockets are refused at creation until the WebSocket client
    // exists, so every socket that gets here connects through ConnectWrap.
    if (SocketType_IsWebSocket(socket->m_kind)) return -1;
    socket->m_handshakeRequested = handshake;
    socket->m_handshakeEnabled = handshake;
    socket->m_connectStartTime = Timing_GetMicroseconds();

    int32_t result = ConnectWrap(socket, hostOrUrl, port);
    if (result != 0) {
        g_pMainConsole->Output("Socket ConnectWrap failed error:%d\n", result);
        return result > 0 ? -1 : result;
    }
    if (g_network_async_connect) {
        g_pMainConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                               handshake ? 1 : 0, socket->m_index);
        return 0;
    }
    if (socket->m_handshakeRequested && !RunBlockingHandshake(socket)) {
        Socket_CloseHandle(socket);
        return -1;
    }
    g_pMainConsole->Output("Socket(%d): Synchronous connection completed\n", socket->m_index);
    return 0;
}

void Socket_PollConnect(kvSocket* socket)
{
    auto fail = [socket] {
        Socket_CloseHandle(socket);
        SocketEvent_NonBlockingConnect(socket, false);
    };
    if (socket->m_connectPending) {
        int32_t state = Socket_CheckConnected(socket);
        if (state == 0) {
            int64_t now = Timing_GetMicroseconds();
            if (InTime(socket, now)) return;
            g_pMainConsole->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n",
                                   socket->m_index, static_cast<long long>(socket->m_connectStartTime),
                                   static_cast<long long>(now));
            socket->m_connectPending = false;
            fail();
            return;
        }
        socket->m_connectPending = false;
        if (state < 0) {
            fail();
            return;
        }
        if (socket->m_handshakeEnabled) {
            socket->m_handshakeStep = HANDSHAKE_STEP_NOT_STARTED;
            socket->m_handshakePending = true;
        } else {
            SocketEvent_NonBlockingConnect(socket, true);
        }
    }
    if (socket->m_handshakePending) {
        int32_t result = ProcessBKSHandshake(socket);
        if (result == HANDSHAKE_WAITING) return;
        socket->m_handshakePending = false;
        if (result == HANDSHAKE_FAILED) {
            socket->m_webSocketOpening = false;
            fail();
            return;
        }
        SocketEvent_NonBlockingConnect(socket, true);
    }
}

// --- Receiving ---

namespace {

void DeliverPacket(kvSocket* socket, kvServer* server, const NetPacket& packet)
{
    if (server != nullptr)
        Server_OnClientData(server, socket, packet.data, packet.length, -1);
    else
        Socket_DeliverData(socket, packet.data, packet.length, -1);
}

// Reads this step's bytes into the receive block: their count, at most
// kMaxStreamBytesPerStep.
int64_t ReadChunk(kvSocket* socket)
{
    int64_t waiting = Socket_BytesAvailable(socket);
    int64_t read = 0;
    while (waiting > 0 && read < kMaxStreamBytesPerStep) {
        int64_t wanted = std::min<int64_t>(waiting, kMaxStreamBytesPerStep - read);
        int64_t room = static_cast<int64_t>(socket->m_receiveBlock.Size()) - read;
        if (room < wanted) {
            size_t grown = static_cast<size_t>(socket->m_receiveBlock.Size() + (wanted - room) + 16384);
            socket->m_receiveBlock.Reserve(std::min<size_t>(grown, kMaxStreamBytesPerStep));
            room = static_cast<int64_t>(socket->m_receiveBlock.Size()) - read;
        }
        int64_t count = std::min(wanted, room);
        int64_t got = Socket_Recv(socket, socket->m_receiveBlock.Data() + read, static_cast<int32_t>(count));
        if (got <= 0) break;
        read += got;
        if (got == waiting) break;
        waiting = Socket_BytesAvailable(socket);
    }
    return read;
}

}  // namespace

bool Socket_ReceiveStream(kvSocket* socket, kvServer* server)
{
    if (socket->m_receiveBlock.Empty() || Socket_BytesAvailable(socket) <= 0) return false;
    int64_t n = ReadChunk(socket);
    if (n <= 0) return false;
    UnpackRange range{socket->m_receiveBlock.Data(), socket->m_receiveBlock.Data() + n};
    NetPacket packet{};
    while (UnpackBKS(socket, &range, &packet)) DeliverPacket(socket, server, packet);
    return true;
}

void Socket_ReceiveUdp(kvSocket* socket)
{
    // Reads until nothing is waiting, but no more than a step's share, so
    // that a flood cannot hold the frame.
    for (int32_t i = 0; i < kMaxDatagramsPerStep; ++i) {
        size_t waiting = static_cast<size_t>(Socket_BytesAvailable(socket));
        if (waiting > socket->m_receiveBlock.Size())
            socket->m_receiveBlock.Reserve(std::max(waiting, socket->m_receiveBlock.Size() + 32768));
        std::string sender;
        int32_t senderPort = 0;
        // A receive that finds nothing ends the loop; an empty datagram is
        // still taken, so that it cannot stop the ones behind it.
        int64_t n = Socket_RecvFrom(socket, socket->m_receiveBlock.Data(),
                                    static_cast<int32_t>(socket->m_receiveBlock.Size()), &sender, &senderPort);
        if (n < 0) break;
        std::snprintf(socket->m_addressText, sizeof(socket->m_addressText), "%s", sender.c_str());
        socket->m_port = senderPort;

        NetPacket payload{socket->m_receiveBlock.Data(), static_cast<int32_t>(n)};
        if (socket->m_reliableUdp &&
            !Rely_Receive(socket, payload.data, payload.length, socket->m_addressText, socket->m_port, &payload))
            continue;
        UnpackRange range{payload.data, payload.data + payload.length};
        NetPacket packet{};
        if (UnpackBKS(socket, &range, &packet))
            Socket_DeliverData(socket, packet.data, packet.length, -1);
        else
            g_pMainConsole->Output("Got a UDP packet, but UnpackBKS() didn't like it, dropping!\n");
    }
}

// --- Sending and peers ---

int32_t Socket_SendStream(kvSocket*, const void*, int32_t, bool, bool)
{
    // Only WebSocket peers take messages this way, and there are none yet.
    return -1;
}

void Socket_FetchPeerAddress(kvSocket* socket)
{
    SocketAddress peer;
    if (socket->m_handle == kInvalidSocketHandle || PlatformSocket_PeerAddress(socket->m_handle, &peer) != 0) return;
    SockAddr_ToString(peer, socket->m_addressText, sizeof(socket->m_addressText));
    SocketFamily family = SocketAddress_Family(peer);
    if (family == SocketFamily::IPv4 || family == SocketFamily::IPv6) socket->m_peerPort = SocketAddress_Port(peer);
}

void Socket_SetMulticastEnabled(kvSocket* socket, bool on)
{
    socket->m_multicast = on;
    if (socket->m_kind != eSocketType_udp) return;
    static const std::set<uint32_t> kNone;
    Socket_SetMulticast(socket, on ? Network_GetIpv6InterfaceSet() : kNone);
}
