// The operating-system side of an engine socket: start-up, handle creation
// with the engine's fixed options, bind with one retry, listen, accept,
// connect (blocking with a time-out, or not), name resolution, plain and
// datagram I/O, IPv4 broadcast and IPv6 link-local multicast, the set of
// link-local interfaces, and the console texts of socket errors.
//
// Every socket is an IPv6 socket in dual-stack mode. Failures are console
// lines and negative results; nothing here raises a runtime error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "platform/sockets/platform_sockets.h"

class kvSocket;

// Starts the socket system and the watch on interface changes. Always
// reports success; callers mark the network started.
bool Network_Init();
// Rebuilds the set of link-local interfaces when a change was noticed (or it
// was never built); whether it did.
bool Network_HandleInterfaceChange();
// Interface indexes that carry an IPv6 link-local address.
const std::set<uint32_t>& Network_GetIpv6InterfaceSet();
// 2 when the system reports a network connection, else 0.
int32_t Network_ConnectedState();

// Gives the socket its handle when it has none (stream kinds 0, 6, 7 and
// datagram kind 1; -1 for any other kind) and sets the engine's options: 0
// or the first failing option call's result.
int32_t Socket_CreateHandle(kvSocket* socket);
// Binds, retrying once with address reuse; the last bind result.
int32_t Socket_Bind(kvSocket* socket, const SocketAddress& address);
int32_t Socket_Listen(kvSocket* socket, int32_t backlog);
// The next connection's handle, the peer into the socket's peer address.
SocketHandle Socket_Accept(kvSocket* socket);
// Linger on with zero time-out, so closing resets the connection: 0 or the
// failure result.
int32_t Socket_SetOption(kvSocket* socket);
// Stores the time-outs and applies them to the handle: 0 or the first
// failure.
int32_t Socket_SetTimeouts(kvSocket* socket, int32_t readMilliseconds, int32_t writeMilliseconds);
// Connects the socket to host:port: 0 connected (or started, when connects do
// not block), -1 on failure.
int32_t ConnectWrap(kvSocket* socket, const char* host, int32_t port);
// Whether a non-blocking connect finished: 0 not yet, 1 connected, -1 failed.
int32_t Socket_CheckConnected(kvSocket* socket);

// The address a host resolves to, as an IPv6 address (an IPv4 address in its
// mapped form, preferred over IPv6 ones), port 0; false when it does not.
bool Socket_ResolveHost(const char* host, SocketAddress* out);
// The numeric text of the address the host resolves to; false when none.
bool Network_ResolveToText(const char* host, std::string* out);
// The numeric host text of an address (IPv4 and IPv4-mapped in dotted form,
// link-local IPv6 with "%" and the scope id); false for other families.
bool SockAddr_ToString(const SocketAddress& address, char* text, size_t size);

// One send or receive with the socket's flags; the count, or -1.
int64_t Socket_Send(kvSocket* socket, const void* data, int32_t n);
int64_t Socket_Recv(kvSocket* socket, void* block, int32_t n);
// One datagram; its sender's numeric text and port.
int64_t Socket_RecvFrom(kvSocket* socket, void* block, int32_t n, std::string* senderText, int32_t* senderPort);
int32_t Socket_BytesAvailable(kvSocket* socket);
void Socket_CloseHandle(kvSocket* socket);
// One datagram to host:port: 0 when all went out, -3 when fewer did, -2 when
// the send failed, -1 when the host does not resolve.
int32_t Socket_SendTo(kvSocket* socket, const char* host, int32_t port, const void* data, int32_t n);
// Sends to the IPv4 broadcast address and, with multicast on, to FF02::1 on
// every link-local interface: 0; -1 when broadcasting cannot be turned on,
// -2 when a send failed, -3 when fewer bytes went out.
int32_t Socket_SendBroadcast(kvSocket* socket, int32_t port, const void* data, int32_t n);
// Brings the socket's joined interfaces in line with the target set.
void Socket_SetMulticast(kvSocket* socket, const std::set<uint32_t>& target);
// The console line for a kind of socket error; null for kinds without one.
const char* Socket_ErrorText(SocketErrorKind kind);
// Prints the text of the last socket error (nothing for other codes).
void Socket_LogLastError();
