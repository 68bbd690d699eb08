// The engine socket: one TCP, UDP or WebSocket endpoint with its blocks,
// settings, connect and handshake progress and the state of cutting its
// received bytes into packets. A row of the socket table owns it.
//
// Connecting is blocking (the call returns connected or failed) or not (the
// outcome arrives as a networking event of type 4 once the per-step
// processing sees it). A socket is drained only once it is connected.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sockets/platform_sockets.h"

class kvServer;

enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};

// Stream kinds are 0, 3, 6 and 7; datagram kinds 1, 4 and 5.
bool SocketType_IsStream(int32_t kind);
bool SocketType_IsDatagram(int32_t kind);
bool SocketType_IsWebSocket(int32_t kind);

// States of a client that a server accepted.
enum ClientState : int32_t {
    CLIENT_STATE_NEW = 0,
    CLIENT_STATE_AWAITING_REPLY = 1,
    CLIENT_STATE_CONNECTED = 2,
    CLIENT_STATE_CLOSED = 3,
    CLIENT_STATE_AWAITING_UPGRADE = 4,
};

// Handshake steps of a connecting client.
constexpr int32_t HANDSHAKE_STEP_NOT_STARTED = 0;
constexpr int32_t HANDSHAKE_STEP_AWAITING_GREETING = 1;
constexpr int32_t HANDSHAKE_STEP_AWAITING_CONFIRMATION = 3;

// Message size limits: sockets made by scripts, and a server's sockets.
constexpr int32_t kSocketMessageLimit = 67108864;
constexpr int32_t kServerMessageLimit = 4194304;
// Receive blocks: sockets made by scripts, and clients accepted by a server.
constexpr int32_t kSocketReceiveBlockSize = 65536;
constexpr int32_t kAcceptedReceiveBlockSize = 4096;

// A block of bytes that only grows; its contents are not cleared.
class ByteBlock {
public:
    uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // Grows to at least `size` bytes, keeping the contents.
    void Reserve(size_t size);
    void Free();

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
};

class kvSocket {
public:
    // No handle, time-outs 120/120, the message size limit, nothing joined.
    kvSocket(int32_t kind, int32_t messageLimit);
    // Around an accepted handle, with a 4,096-byte receive block when asked.
    kvSocket(SocketHandle handle, int32_t kind, int32_t messageLimit, bool withBlock);
    // Socket_Close.
    ~kvSocket();
    kvSocket(const kvSocket&) = delete;
    kvSocket& operator=(const kvSocket&) = delete;

    SocketHandle m_handle = kInvalidSocketHandle;
    int32_t m_kind = eSocketType_tcp;
    int32_t m_sendFlags = 0;
    int32_t m_receiveFlags = 0;
    SocketAddress m_peerAddress;
    int32_t m_clientState = CLIENT_STATE_NEW;

    bool m_debugger = false;
    bool m_connectPending = false;
    bool m_webSocketOpening = false;
    bool m_handshakeRequested = false;
    bool m_handshakeEnabled = false;
    bool m_handshakePending = false;
    bool m_reliableUdp = false;
    bool m_raw = false;
    bool m_multicast = false;
    bool m_broadcastEnabled = false;

    int32_t m_handshakeStep = HANDSHAKE_STEP_NOT_STARTED;
    int64_t m_stepStartTime = 0;
    int64_t m_connectStartTime = 0;

    ByteBlock m_receiveBlock;
    ByteBlock m_sendBlock;

    // Bytes of an incomplete packet kept from the previous read, the count of
    // bytes of an oversize message still to skip, and the block in which a
    // read is scanned together with the kept bytes.
    std::vector<uint8_t> m_carryOver;
    int64_t m_skipRemaining = 0;
    std::vector<uint8_t> m_unpackWork;

    int32_t m_index = -1;
    char m_addressText[64] = {};
    int32_t m_port = 0;
    int32_t m_peerPort = 0;

    int32_t m_receiveTimeout = 120;
    int32_t m_sendTimeout = 120;
    bool m_hasWebSocketProtocol = false;
    std::string m_webSocketProtocol;
    int32_t m_messageSizeLimit = kSocketMessageLimit;

    kvServer* m_owner = nullptr;
    std::set<uint32_t> m_joinedInterfaces;
};

// Frees the blocks, closes the handle and leaves every joined group.
void Socket_Close(kvSocket* socket);

// Connects to host:port (for WebSocket kinds a URL), with the engine
// handshake when asked: 0 connected (or started, when connects do not
// block), negative on failure.
int32_t Socket_Connect(kvSocket* socket, const char* hostOrUrl, int32_t port, bool handshake);
// Advances a non-blocking connect and a pending handshake by one step.
void Socket_PollConnect(kvSocket* socket);
// Drains one step's bytes of a stream socket into packets; false when nothing
// could be read (for a server's client: the peer closed).
bool Socket_ReceiveStream(kvSocket* socket, kvServer* server);
// Drains the waiting datagrams of a datagram socket into packets.
void Socket_ReceiveUdp(kvSocket* socket);
// Sends one WebSocket message (with the frame header in front when framed):
// n, or -1 when the socket has no WebSocket peer.
int32_t Socket_SendStream(kvSocket* socket, const void* data, int32_t n, bool framed, bool text);
// Takes the connected peer's numeric address and port.
void Socket_FetchPeerAddress(kvSocket* socket);
// Sets the multicast flag; a UDP socket joins FF02::1 on every link-local
// interface (on) or leaves every joined one (off).
void Socket_SetMulticastEnabled(kvSocket* socket, bool on);

// The most bytes one step reads from a stream socket, and the most datagrams:
// a peer that sends faster than the game reads cannot hold the step or grow
// the receive block without end.
constexpr int32_t kMaxStreamBytesPerStep = 4 * 1024 * 1024;
constexpr int32_t kMaxDatagramsPerStep = 1024;
