// The operating-system sockets under the engine's socket code, on POSIX.
//
// Every socket is an IPv6 socket that can be put in dual-stack mode, so IPv4
// peers appear as IPv4-mapped IPv6 addresses (::ffff:a.b.c.d). Sends never
// raise SIGPIPE: a peer that has gone away only makes the send fail. Waits
// use poll, so handles above FD_SETSIZE work like any other.
//
// A failing call answers -1 (or false, or an invalid handle) and keeps the
// system's error code for SocketSystem_LastError on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

using SocketHandle = int;
constexpr SocketHandle kInvalidSocketHandle = -1;

// A socket address of either family, in the system's own layout, with room
// for any family (128 bytes).
struct SocketAddress {
    alignas(8) uint8_t storage[128] = {};
    uint32_t length = 0;
};

enum class SocketFamily { None, IPv4, IPv6 };

// --- The system ---

// Prepares the socket system for use; true when it is ready.
bool SocketSystem_Startup();
// The system error code of the last failing call on this thread (0 for none).
int32_t SocketSystem_LastError();
// Error codes by meaning, for the engine's error texts.
enum class SocketErrorKind {
    Other,
    Interrupted,
    BadHandle,
    AccessDenied,
    BadAddress,
    InvalidArgument,
    TooManyFiles,
    WouldBlock,
    InProgress,
    AlreadyInProgress,
    NotSocket,
    DestinationRequired,
    ProtocolType,
    ProtocolNotSupported,
    OperationNotSupported,
    TimedOut,
    ConnectionRefused,
    MessageTooLong,
    NoProtocolOption,
};
SocketErrorKind SocketSystem_ErrorKind(int32_t error);

// Indexes of the network interfaces that carry an IPv6 link-local address
// (fe80::/10).
void SocketSystem_LinkLocalInterfaces(std::set<uint32_t>* out);
// Starts watching for changes of the interfaces' IPv6 addresses; false when
// the system offers no such notice.
bool SocketSystem_WatchInterfaces();
// Takes every notice that arrived since the last call (never waits); true
// when there was one.
bool SocketSystem_InterfacesChanged();
// Whether an interface other than loopback is up with an address.
bool SocketSystem_HasNetworkConnection();

// --- Handles ---

// A new IPv6 stream (TCP) or datagram (UDP) socket.
SocketHandle PlatformSocket_Open(bool stream);
void PlatformSocket_Close(SocketHandle handle);

// Options; each answers 0 or -1.
int PlatformSocket_SetNoDelay(SocketHandle handle, bool on);
int PlatformSocket_SetLinger(SocketHandle handle, bool on, int32_t seconds);
int PlatformSocket_SetV6Only(SocketHandle handle, bool on);
int PlatformSocket_SetNonBlocking(SocketHandle handle, bool on);
// Time-outs of blocking receives and sends in milliseconds (0: none).
int PlatformSocket_SetReceiveTimeout(SocketHandle handle, int32_t milliseconds);
int PlatformSocket_SetSendTimeout(SocketHandle handle, int32_t milliseconds);
int PlatformSocket_SetReuseAddress(SocketHandle handle, bool on);
int PlatformSocket_SetBroadcast(SocketHandle handle, bool on);
// Joins or leaves the IPv6 multicast group (16 address bytes) on an interface.
int PlatformSocket_JoinGroup(SocketHandle handle, const uint8_t group[16], uint32_t interfaceIndex);
int PlatformSocket_LeaveGroup(SocketHandle handle, const uint8_t group[16], uint32_t interfaceIndex);

int PlatformSocket_Bind(SocketHandle handle, const SocketAddress& address);
int PlatformSocket_Listen(SocketHandle handle, int32_t backlog);
// A new handle for the next waiting connection, its peer in `peer`.
SocketHandle PlatformSocket_Accept(SocketHandle handle, SocketAddress* peer);
// Starts or makes a connection: 0 connected, 1 under way (non-blocking
// handle), -1 failed.
int PlatformSocket_Connect(SocketHandle handle, const SocketAddress& address);
// Waits up to the milliseconds (negative: no limit) until the handle can be
// written or has failed (1), or not (0); -1 when the wait itself fails.
int PlatformSocket_WaitWritable(SocketHandle handle, int32_t milliseconds);
// The same for data (or an end or failure) to read.
int PlatformSocket_WaitReadable(SocketHandle handle, int32_t milliseconds);
// Whether the peer of a stream has closed or reset its side (data it sent
// before may still be waiting). Never waits.
bool PlatformSocket_PeerClosed(SocketHandle handle);
// The handle's pending error (0 when a connect succeeded) into `error`; -1
// when it cannot be read.
int PlatformSocket_PendingError(SocketHandle handle, int32_t* error);

// One send; the bytes sent, or -1.
int64_t PlatformSocket_Send(SocketHandle handle, const void* data, size_t count);
// One datagram to the address; the bytes sent, or -1.
int64_t PlatformSocket_SendTo(SocketHandle handle, const void* data, size_t count, const SocketAddress& to);
// One receive; the bytes read (0 at the end of a stream), or -1.
int64_t PlatformSocket_Recv(SocketHandle handle, void* data, size_t count);
// One datagram without waiting, its sender in `from`; the bytes read (a
// datagram may be empty), or -1 (also when none is waiting).
int64_t PlatformSocket_RecvFrom(SocketHandle handle, void* data, size_t count, SocketAddress* from);
// The bytes waiting to be read (for a datagram socket: the next datagram's);
// 0 when the system cannot tell.
int32_t PlatformSocket_BytesAvailable(SocketHandle handle);
// The connected peer; -1 when there is none.
int PlatformSocket_PeerAddress(SocketHandle handle, SocketAddress* peer);

// --- Addresses ---

// Every address the host text resolves to, of any family (IPv4 and IPv6, as
// the system gives them, in its order). False (and the resolver's error)
// when there is none.
bool SocketAddress_Resolve(const char* host, std::vector<SocketAddress>* out, int32_t* error);
SocketFamily SocketAddress_Family(const SocketAddress& address);
// An IPv6 address from its 16 bytes, port and scope id.
SocketAddress SocketAddress_FromIPv6(const uint8_t bytes[16], uint16_t port, uint32_t scope);
// The IPv6 any-address (::) with the port.
SocketAddress SocketAddress_AnyIPv6(uint16_t port);
// An IPv4 address as its IPv4-mapped IPv6 form; other addresses unchanged.
SocketAddress SocketAddress_MapToIPv6(const SocketAddress& address);
bool SocketAddress_IsIPv4Mapped(const SocketAddress& address);
uint16_t SocketAddress_Port(const SocketAddress& address);
void SocketAddress_SetPort(SocketAddress* address, uint16_t port);
// The numeric host: IPv4 and IPv4-mapped addresses in dotted form, other
// IPv6 addresses in the standard text, link-local ones with "%" and the scope
// id. False (empty text) for other families or when the text does not fit.
bool SocketAddress_HostText(const SocketAddress& address, char* text, size_t size);
// The system's text of the address with its port: "a.b.c.d:port" or
// "[v6]:port" (IPv4-mapped addresses stay in IPv6 form). False when it does
// not fit.
bool SocketAddress_SystemText(const SocketAddress& address, char* text, size_t size);
