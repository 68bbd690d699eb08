// The socket table: scripts name sockets and servers by a row 0..1023 of it.
// A row holds a socket or a server (never both), and for a client socket
// that a server accepted, that server as its owner. Freed rows are reused
// lowest first.
//
// "SocketMutex" (recursive) guards the table and every socket and server:
// the per-step processing holds it while servers and socket operations take
// it again.
#pragma once

#include <cstdint>

class kvSocket;
class kvServer;

constexpr int32_t kSocketTableSize = 1024;

struct SocketSlot {
    bool inUse;
    kvSocket* socket;
    kvServer* server;
    kvServer* owner;
};

void SocketMutex_Lock();
void SocketMutex_Unlock();
class SocketMutexGuard {
public:
    SocketMutexGuard() { SocketMutex_Lock(); }
    ~SocketMutexGuard() { SocketMutex_Unlock(); }
    SocketMutexGuard(const SocketMutexGuard&) = delete;
    SocketMutexGuard& operator=(const SocketMutexGuard&) = delete;
};

// --- Module settings ---

// Connects do not block: their outcome arrives as an event of type 4.
extern bool g_network_async_connect;
// Milliseconds that connects, handshake steps and WebSocket opens may take.
extern int32_t g_network_connect_timeout;
// "-networkdebug": framed sends and received packets are dumped in hex.
extern bool g_network_debug;

// Runs the socket system's start-up once, when it has not run.
void Network_EnsureStarted();

// --- Rows ---

// The row of the index, or null outside 0..1023. Under the lock.
SocketSlot* SocketTable_Get(int32_t index);
// The socket of an in-use row, or null.
kvSocket* SocketTable_GetSocket(int32_t index);
// The same, or for a server's row its listening socket (the options and
// datagram sends that reach a server act on it).
kvSocket* SocketTable_GetSocketOrListener(int32_t index);
// Claims the lowest free row: in use, no socket, no server, no owner. -1
// when every row is in use.
int32_t SocketTable_Alloc();
// Frees the row: a server's clients first, then the server; a socket is
// closed and deleted (its owner forgets it).
void SocketTable_Free(int32_t index);
// Frees the row holding the socket; its index, or -1.
int32_t FreeSocket(kvSocket* socket);
// Empties every row without deleting anything (the start of the module).
void SocketTable_Clear();

// --- Datagrams and received data ---

// Sends the first `size` bytes of the buffer to host:port on the socket's
// datagram socket (a server row: its listening socket), with the frame
// header when framed (or the reliable header, on a reliable socket). The
// datagram's length, or negative: -1 bad socket or buffer, unresolvable
// host or wrong kind, -2 send error, -3 partial send, -4 a reliable send
// with no payload.
int32_t Network_SendUdp(int32_t socket, const char* host, int32_t port, int32_t buffer, int32_t size, bool framed,
                        const char* name);
// Hands one received packet to the game: a new buffer of exactly its bytes,
// posted with a data event (message type -1 for none).
void Socket_DeliverData(kvSocket* socket, const uint8_t* data, int32_t n, int32_t messageType);
