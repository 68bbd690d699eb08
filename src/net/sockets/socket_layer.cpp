#include "net/sockets/socket_layer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_table.h"
#include "platform/system/clock.h"
#include "runtime/console.h"

namespace {

// FF02::1, every node on the link.
constexpr uint8_t kAllNodesGroup[16] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// ::ffff:255.255.255.255
constexpr uint8_t kBroadcastAddress[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::set<uint32_t> s_interfaces;
// Set at start, so that the first step builds the set.
std::atomic<bool> s_interfacesChanged{true};

unsigned LastError() { return static_cast<unsigned>(SocketSystem_LastError()); }

// Sets the stored time-outs on the handle; 0 or the first failure.
int32_t ApplyTimeouts(kvSocket* socket)
{
    int32_t result = PlatformSocket_SetReceiveTimeout(socket->m_handle, socket->m_receiveTimeout);
    int32_t send = PlatformSocket_SetSendTimeout(socket->m_handle, socket->m_sendTimeout);
    return result != 0 ? result : send;
}

}  // namespace

// --- The system ---

bool Network_Init()
{
    if (!SocketSystem_Startup()) g_pMainConsole->Output("Error: Cant init winsock\n");
    if (!SocketSystem_WatchInterfaces())
        g_pMainConsole->Output("Unable to register for network interface change events (%u)\n", LastError());
    return true;
}

bool Network_HandleInterfaceChange()
{
    bool changed = s_interfacesChanged.exchange(false);
    if (SocketSystem_InterfacesChanged()) changed = true;
    if (!changed) return false;
    SocketSystem_LinkLocalInterfaces(&s_interfaces);
    return true;
}

const std::set<uint32_t>& Network_GetIpv6InterfaceSet() { return s_interfaces; }

int32_t Network_ConnectedState() { return SocketSystem_HasNetworkConnection() ? 2 : 0; }

// --- Handles ---

int32_t Socket_CreateHandle(kvSocket* socket)
{
    const bool stream = socket->m_kind == eSocketType_tcp || SocketType_IsWebSocket(socket->m_kind);
    if (!stream && socket->m_kind != eSocketType_udp) return -1;
    if (socket->m_handle != kInvalidSocketHandle) return 0;
    socket->m_handle = PlatformSocket_Open(stream);
    if (socket->m_handle == kInvalidSocketHandle) {
        g_pMainConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    int32_t result = 0;
    if (stream) {
        result = PlatformSocket_SetNoDelay(socket->m_handle, true);
        if (result != 0) {
            g_pMainConsole->Output("Error (0x%8x): Could not set socket option\n", LastError());
            return result;
        }
        result = PlatformSocket_SetLinger(socket->m_handle, socket->m_debugger, 0);
        if (result != 0) {
            g_pMainConsole->Output("Error (0x%08x): Could not set socket option\n", LastError());
            return result;
        }
    }
    result = PlatformSocket_SetV6Only(socket->m_handle, false);
    if (result != 0) {
        g_pMainConsole->Output("Error attempting to set IPV6_V6ONLY\n");
        return result;
    }
    if (PlatformSocket_SetNonBlocking(socket->m_handle, true) != 0)
        g_pMainConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return ApplyTimeouts(socket);
}

int32_t Socket_Bind(kvSocket* socket, const SocketAddress& address)
{
    int32_t result = PlatformSocket_Bind(socket->m_handle, address);
    if (result == 0) return 0;
    g_pMainConsole->Output("Error (0x%8x): Can't bind port\n", LastError());
    g_pMainConsole->Output("Setting SO_REUSEADDR and retrying...");
    PlatformSocket_SetReuseAddress(socket->m_handle, true);
    result = PlatformSocket_Bind(socket->m_handle, address);
    if (result != 0) g_pMainConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", LastError());
    return result;
}

int32_t Socket_Listen(kvSocket* socket, int32_t backlog)
{
    int32_t result = PlatformSocket_Listen(socket->m_handle, backlog);
    if (result != 0) g_pMainConsole->Output("Error: Can't listen to socket\n");
    return result;
}

SocketHandle Socket_Accept(kvSocket* socket)
{
    SocketHandle client = PlatformSocket_Accept(socket->m_handle, &socket->m_peerAddress);
    if (client == kInvalidSocketHandle) Socket_LogLastError();
    return client;
}

int32_t Socket_SetOption(kvSocket* socket)
{
    int32_t result = PlatformSocket_SetLinger(socket->m_handle, true, 0);
    if (result != 0) {
        g_pMainConsole->Output("Error (0x%08x): Could not set socket option\n", LastError());
        return result;
    }
    return 0;
}

int32_t Socket_SetTimeouts(kvSocket* socket, int32_t readMilliseconds, int32_t writeMilliseconds)
{
    socket->m_receiveTimeout = readMilliseconds;
    socket->m_sendTimeout = writeMilliseconds;
    if (socket->m_handle == kInvalidSocketHandle) return 0;
    return ApplyTimeouts(socket);
}

// --- Connecting ---

int32_t ConnectWrap(kvSocket* socket, const char* host, int32_t port)
{
    SocketAddress address;
    if (!Socket_ResolveHost(host, &address)) return -1;
    SocketAddress_SetPort(&address, static_cast<uint16_t>(port));
    if (!SocketAddress_SystemText(address, socket->m_addressText, sizeof(socket->m_addressText))) {
        g_pMainConsole->Output("Socket WSAAddressToStringA failed\n");
        return -1;
    }
    socket->m_port = port;

    if (socket->m_handle == kInvalidSocketHandle) Socket_CreateHandle(socket);
    PlatformSocket_SetNoDelay(socket->m_handle, true);
    if (PlatformSocket_SetLinger(socket->m_handle, true, 0) != 0)
        g_pMainConsole->Output("Error (0x%08x): Could not set socket option\n", LastError());
    PlatformSocket_SetV6Only(socket->m_handle, false);
    if (PlatformSocket_SetNonBlocking(socket->m_handle, true) != 0)
        g_pMainConsole->Output("ioctlsocket failed with error: %ld\n", static_cast<long>(SocketSystem_LastError()));

    if (PlatformSocket_Connect(socket->m_handle, address) < 0) {
        g_pMainConsole->Output("Socket(%d): Connection to %s failed (%u)\n", socket->m_index, host ? host : "",
                               LastError());
        Socket_CloseHandle(socket);
        return -1;
    }
    if (g_network_async_connect) {
        socket->m_connectPending = true;
        socket->m_connectStartTime = Timing_GetMicroseconds();
        return 0;
    }

    // A negative time-out would wait without end.
    int ready =
        PlatformSocket_WaitWritable(socket->m_handle, g_network_connect_timeout < 0 ? 0 : g_network_connect_timeout);
    if (ready > 0) {
        int32_t error = 0;
        if (PlatformSocket_PendingError(socket->m_handle, &error) != 0) {
            g_pMainConsole->Output("Socket(%d): Connection to %s failed (unknown error)\n", socket->m_index,
                                   host ? host : "");
            Socket_CloseHandle(socket);
            return -1;
        }
        if (error == 0) {
            PlatformSocket_SetNonBlocking(socket->m_handle, false);
            return 0;
        }
        g_pMainConsole->Output("Socket(%d): Connection to %s failed (%u)\n", socket->m_index, host ? host : "",
                               static_cast<unsigned>(error));
    } else {
        g_pMainConsole->Output("Socket(%d): Connection to %s failed (timeout)\n", socket->m_index, host ? host : "");
    }
    Socket_CloseHandle(socket);
    return -1;
}

int32_t Socket_CheckConnected(kvSocket* socket)
{
    if (socket->m_handle == kInvalidSocketHandle) {
        g_pMainConsole->Output("Socket(%d): Connection failed (unknown error)\n", socket->m_index);
        return -1;
    }
    if (PlatformSocket_WaitWritable(socket->m_handle, 0) <= 0) return 0;
    int32_t error = 0;
    if (PlatformSocket_PendingError(socket->m_handle, &error) != 0) {
        g_pMainConsole->Output("Socket(%d): Connection failed (unknown error)\n", socket->m_index);
        return -1;
    }
    if (error != 0) {
        g_pMainConsole->Output("Socket(%d): Connection failed (%u)\n", socket->m_index, static_cast<unsigned>(error));
        return -1;
    }
    return 1;
}

// --- Names ---

bool Socket_ResolveHost(const char* host, SocketAddress* out)
{
    if (host == nullptr) return false;
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    std::vector<SocketAddress> results;
    int32_t error = 0;
    if (!SocketAddress_Resolve(host, &results, &error)) return false;
    const SocketAddress* lastIPv4 = nullptr;
    const SocketAddress* lastIPv6 = nullptr;
    for (const SocketAddress& result : results) {
        SocketFamily family = SocketAddress_Family(result);
        if (family == SocketFamily::IPv4 || SocketAddress_IsIPv4Mapped(result))
            lastIPv4 = &result;
        else if (family == SocketFamily::IPv6)
            lastIPv6 = &result;
    }
    const SocketAddress* chosen = lastIPv4 ? lastIPv4 : lastIPv6;
    if (chosen == nullptr) return false;
    *out = SocketAddress_MapToIPv6(*chosen);
    SocketAddress_SetPort(out, 0);
    return true;
}

bool Network_ResolveToText(const char* host, std::string* out)
{
    out->clear();
    SocketAddress address;
    char text[64];
    if (!Socket_ResolveHost(host, &address) || !SockAddr_ToString(address, text, sizeof(text))) return false;
    *out = text;
    return true;
}

bool SockAddr_ToString(const SocketAddress& address, char* text, size_t size)
{
    return SocketAddress_HostText(address, text, size);
}

// --- I/O ---

int64_t Socket_Send(kvSocket* socket, const void* data, int32_t n)
{
    if (n < 0) return -1;
    return PlatformSocket_Send(socket->m_handle, data, static_cast<size_t>(n));
}

int64_t Socket_Recv(kvSocket* socket, void* block, int32_t n)
{
    if (n < 0) return -1;
    return PlatformSocket_Recv(socket->m_handle, block, static_cast<size_t>(n));
}

int64_t Socket_RecvFrom(kvSocket* socket, void* block, int32_t n, std::string* senderText, int32_t* senderPort)
{
    if (n < 0) return -1;
    SocketAddress from;
    int64_t count = PlatformSocket_RecvFrom(socket->m_handle, block, static_cast<size_t>(n), &from);
    if (count < 0) return count;
    char text[256];
    SockAddr_ToString(from, text, sizeof(text));
    if (senderText) *senderText = text;
    if (senderPort) *senderPort = SocketAddress_Port(from);
    return count;
}

int32_t Socket_BytesAvailable(kvSocket* socket)
{
    if (socket->m_handle == kInvalidSocketHandle) return 0;
    return PlatformSocket_BytesAvailable(socket->m_handle);
}

void Socket_CloseHandle(kvSocket* socket)
{
    if (socket->m_handle == kInvalidSocketHandle) return;
    PlatformSocket_Close(socket->m_handle);
    socket->m_handle = kInvalidSocketHandle;
}

int32_t Socket_SendTo(kvSocket* socket, const char* host, int32_t port, const void* data, int32_t n)
{
    SocketAddress address;
    if (n < 0 || !Socket_ResolveHost(host, &address)) return -1;
    SocketAddress_SetPort(&address, static_cast<uint16_t>(port));
    int64_t sent = PlatformSocket_SendTo(socket->m_handle, data, static_cast<size_t>(n), address);
    if (sent < 0) {
        Socket_LogLastError();
        return -2;
    }
    return sent < n ? -3 : 0;
}

int32_t Socket_SendBroadcast(kvSocket* socket, int32_t port, const void* data, int32_t n)
{
    if (n < 0) return -1;
    int32_t result = 0;
    if (!socket->m_broadcastEnabled) {
        if (PlatformSocket_SetBroadcast(socket->m_handle, true) != 0) {
            g_pMainConsole->Output("Error setting SO_BROADCAST option (%u)\n", LastError());
            result = -1;
        } else {
            socket->m_broadcastEnabled = true;
        }
    }
    if (result == 0) {
        SocketAddress broadcast = SocketAddress_FromIPv6(kBroadcastAddress, static_cast<uint16_t>(port), 0);
        int64_t sent = PlatformSocket_SendTo(socket->m_handle, data, static_cast<size_t>(n), broadcast);
        if (sent < 0) {
            g_pMainConsole->Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", port, LastError());
            result = -2;
        } else if (sent < n) {
            result = -3;
        }
    }
    if (socket->m_multicast) {
        for (uint32_t index : s_interfaces) {
            SocketAddress group = SocketAddress_FromIPv6(kAllNodesGroup, static_cast<uint16_t>(port), index);
            if (PlatformSocket_SendTo(socket->m_handle, data, static_cast<size_t>(n), group) < 0) {
                g_pMainConsole->Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, port,
                                       LastError());
                result = -2;
            }
        }
    }
    return result;
}

void Socket_SetMulticast(kvSocket* socket, const std::set<uint32_t>& target)
{
    for (auto it = socket->m_joinedInterfaces.begin(); it != socket->m_joinedInterfaces.end();) {
        if (target.count(*it) != 0) {
            ++it;
            continue;
        }
        if (PlatformSocket_LeaveGroup(socket->m_handle, kAllNodesGroup, *it) != 0)
            g_pMainConsole->Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n",
                                   socket->m_index, *it, LastError());
        it = socket->m_joinedInterfaces.erase(it);
    }
    for (uint32_t index : target) {
        if (socket->m_joinedInterfaces.count(index) != 0) continue;
        if (PlatformSocket_JoinGroup(socket->m_handle, kAllNodesGroup, index) != 0) {
            g_pMainConsole->Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n",
                                   socket->m_index, index, LastError());
            continue;
        }
        socket->m_joinedInterfaces.insert(index);
    }
}

const char* Socket_ErrorText(SocketErrorKind kind)
{
    const char* text = nullptr;
    switch (kind) {
    case SocketErrorKind::Interrupted: text = "Error (WSAEINTR): interrupted system call\n"; break;
    case SocketErrorKind::BadHandle: text = "Error (WSAEBADF): bad file number\n"; break;
    case SocketErrorKind::AccessDenied: text = "Error (WSAEACCES): permission denied\n"; break;
    case SocketErrorKind::BadAddress: text = "Error (WSAEFAULT): bad address\n"; break;
    case SocketErrorKind::InvalidArgument: text = "Error (WSAEINVAL): invalid argument\n"; break;
    case SocketErrorKind::TooManyFiles: text = "Error (WSAEMFILE): too many open files\n"; break;
    case SocketErrorKind::WouldBlock: text = "Error (WSAEWOULDBLOCK): operation would block\n"; break;
    case SocketErrorKind::InProgress: text = "Error (WSAEINPROGRESS): operation now in progress\n"; break;
    case SocketErrorKind::AlreadyInProgress: text = "Error (WSAEALREADY): operation already in progress\n"; break;
    case SocketErrorKind::NotSocket: text = "Error (WSAENOTSOCK): socket operation on non-socket\n"; break;
    case SocketErrorKind::DestinationRequired: text = "Error (WSAEDESTADDRREQ): destination address required\n"; break;
    case SocketErrorKind::ProtocolType: text = "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"; break;
    case SocketErrorKind::ProtocolNotSupported: text = "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"; break;
    case SocketErrorKind::OperationNotSupported:
        text = "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
        break;
    case SocketErrorKind::TimedOut: text = "Error (WSAETIMEDOUT): Connection timed out.\n"; break;
    case SocketErrorKind::ConnectionRefused: text = "Error (WSAECONNREFUSED): Connection refused.\n"; break;
    case SocketErrorKind::MessageTooLong: text = "Error (WSAEMSGSIZE): message too long\n"; break;
    case SocketErrorKind::NoProtocolOption: text = "Error (WSAENOPROTOOPT): bad protocol option\n"; break;
    case SocketErrorKind::Other: break;
    }
    return text;
}

void Socket_LogLastError()
{
    if (const char* text = Socket_ErrorText(SocketSystem_ErrorKind(SocketSystem_LastError())))
        g_pMainConsole->Output("%s", text);
}
