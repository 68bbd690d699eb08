#include "platform/sockets/platform_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

static_assert(sizeof(sockaddr_storage) <= sizeof(SocketAddress::storage), "an address fits its record");

namespace {

thread_local int32_t t_lastError = 0;

// Keeps errno as the thread's last error and answers the failure value.
template <typename T>
T Fail(T value)
{
    t_lastError = errno;
    return value;
}

int Result(int result) { return result < 0 ? Fail(-1) : 0; }

template <typename Option>
int SetOption(SocketHandle handle, int level, int name, const Option& value)
{
    return Result(setsockopt(handle, level, name, &value, sizeof(value)));
}

const sockaddr* Raw(const SocketAddress& address) { return reinterpret_cast<const sockaddr*>(address.storage); }
const sockaddr_in6* Raw6(const SocketAddress& address)
{
    return reinterpret_cast<const sockaddr_in6*>(address.storage);
}
sockaddr_in6* Raw6(SocketAddress* address) { return reinterpret_cast<sockaddr_in6*>(address->storage); }
const sockaddr_in* Raw4(const SocketAddress& address) { return reinterpret_cast<const sockaddr_in*>(address.storage); }

SocketAddress FromSystem(const sockaddr* address, socklen_t length)
{
    SocketAddress out;
    if (length > sizeof(out.storage)) length = sizeof(out.storage);
    std::memcpy(out.storage, address, length);
    out.length = length;
    return out;
}

bool IsLinkLocal(const in6_addr& address) { return address.s6_addr[0] == 0xFE && (address.s6_addr[1] & 0xC0) == 0x80; }

int WaitFor(SocketHandle handle, short events, int32_t milliseconds)
{
    pollfd entry{handle, events, 0};
    for (;;) {
        int ready = poll(&entry, 1, milliseconds < 0 ? -1 : milliseconds);
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        // An interrupted wait is simply asked again; the caller's time-out is
        // short enough that the restart does not matter.
        if (errno != EINTR) return Fail(-1);
    }
}

int s_netlink = -1;

timeval Milliseconds(int32_t milliseconds)
{
    if (milliseconds < 0) milliseconds = 0;
    timeval value{};
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = (milliseconds % 1000) * 1000;
    return value;
}

}  // namespace

// --- The system ---

bool SocketSystem_Startup() { return true; }

int32_t SocketSystem_LastError() { return t_lastError; }

SocketErrorKind SocketSystem_ErrorKind(int32_t error)
{
    switch (error) {
    case EINTR: return SocketErrorKind::Interrupted;
    case EBADF: return SocketErrorKind::BadHandle;
    case EACCES:
    case EPERM: return SocketErrorKind::AccessDenied;
    case EFAULT: return SocketErrorKind::BadAddress;
    case EINVAL: return SocketErrorKind::InvalidArgument;
    case EMFILE:
    case ENFILE: return SocketErrorKind::TooManyFiles;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return SocketErrorKind::WouldBlock;
    case EINPROGRESS: return SocketErrorKind::InProgress;
    case EALREADY: return SocketErrorKind::AlreadyInProgress;
    case ENOTSOCK: return SocketErrorKind::NotSocket;
    case EDESTADDRREQ: return SocketErrorKind::DestinationRequired;
    case EPROTOTYPE: return SocketErrorKind::ProtocolType;
    case EPROTONOSUPPORT: return SocketErrorKind::ProtocolNotSupported;
    case EOPNOTSUPP: return SocketErrorKind::OperationNotSupported;
    case ETIMEDOUT: return SocketErrorKind::TimedOut;
    case ECONNREFUSED: return SocketErrorKind::ConnectionRefused;
    case EMSGSIZE: return SocketErrorKind::MessageTooLong;
    case ENOPROTOOPT: return SocketErrorKind::NoProtocolOption;
    default: return SocketErrorKind::Other;
    }
}

void SocketSystem_LinkLocalInterfaces(std::set<uint32_t>* out)
{
    out->clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET6) continue;
        const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
        if (!IsLinkLocal(address->sin6_addr)) continue;
        unsigned index = if_nametoindex(entry->ifa_name);
        if (index != 0) out->insert(index);
    }
    freeifaddrs(list);
}

bool SocketSystem_WatchInterfaces()
{
    if (s_netlink >= 0) return true;
    int handle = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (handle < 0) return Fail(false);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV6_IFADDR | RTMGRP_LINK;
    if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        t_lastError = errno;
        close(handle);
        return false;
    }
    s_netlink = handle;
    return true;
}

bool SocketSystem_InterfacesChanged()
{
    if (s_netlink < 0) return false;
    bool changed = false;
    char scratch[8192];
    // Each notice is one message; a burst of them counts as one change.
    for (int i = 0; i < 64; ++i) {
        ssize_t n = recv(s_netlink, scratch, sizeof(scratch), MSG_DONTWAIT);
        if (n < 0) {
            // An overrun lost notices: the set must be rebuilt anyway.
            if (errno == ENOBUFS) changed = true;
            break;
        }
        if (n > 0) changed = true;
    }
    return changed;
}

bool SocketSystem_HasNetworkConnection()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        int family = entry->ifa_addr->sa_family;
        if (family == AF_INET) connected = true;
        if (family == AF_INET6)
            connected = !IsLinkLocal(reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
    }
    freeifaddrs(list);
    return connected;
}

// --- Handles ---

SocketHandle PlatformSocket_Open(bool stream)
{
    int handle =
        socket(AF_INET6, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, stream ? IPPROTO_TCP : IPPROTO_UDP);
    return handle < 0 ? Fail(kInvalidSocketHandle) : handle;
}

void PlatformSocket_Close(SocketHandle handle)
{
    if (handle >= 0) close(handle);
}

int PlatformSocket_SetNoDelay(SocketHandle handle, bool on)
{
    return SetOption(handle, IPPROTO_TCP, TCP_NODELAY, int{on});
}

int PlatformSocket_SetLinger(SocketHandle handle, bool on, int32_t seconds)
{
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = seconds;
    return SetOption(handle, SOL_SOCKET, SO_LINGER, value);
}

int PlatformSocket_SetV6Only(SocketHandle handle, bool on)
{
    return SetOption(handle, IPPROTO_IPV6, IPV6_V6ONLY, int{on});
}

int PlatformSocket_SetNonBlocking(SocketHandle handle, bool on)
{
    int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) return Fail(-1);
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return Result(fcntl(handle, F_SETFL, flags));
}

int PlatformSocket_SetReceiveTimeout(SocketHandle handle, int32_t milliseconds)
{
    return SetOption(handle, SOL_SOCKET, SO_RCVTIMEO, Milliseconds(milliseconds));
}

int PlatformSocket_SetSendTimeout(SocketHandle handle, int32_t milliseconds)
{
    return SetOption(handle, SOL_SOCKET, SO_SNDTIMEO, Milliseconds(milliseconds));
}

int PlatformSocket_SetReuseAddress(SocketHandle handle, bool on)
{
    return SetOption(handle, SOL_SOCKET, SO_REUSEADDR, int{on});
}

int PlatformSocket_SetBroadcast(SocketHandle handle, bool on)
{
    return SetOption(handle, SOL_SOCKET, SO_BROADCAST, int{on});
}

namespace {
int GroupOption(SocketHandle handle, int name, const uint8_t group[16], uint32_t interfaceIndex)
{
    ipv6_mreq request{};
    std::memcpy(&request.ipv6mr_multiaddr, group, 16);
    request.ipv6mr_interface = interfaceIndex;
    return SetOption(handle, IPPROTO_IPV6, name, request);
}
}  // namespace

int PlatformSocket_JoinGroup(SocketHandle handle, const uint8_t group[16], uint32_t interfaceIndex)
{
    return GroupOption(handle, IPV6_JOIN_GROUP, group, interfaceIndex);
}

int PlatformSocket_LeaveGroup(SocketHandle handle, const uint8_t group[16], uint32_t interfaceIndex)
{
    return GroupOption(handle, IPV6_LEAVE_GROUP, group, interfaceIndex);
}

int PlatformSocket_Bind(SocketHandle handle, const SocketAddress& address)
{
    return Result(bind(handle, Raw(address), address.length));
}

int PlatformSocket_Listen(SocketHandle handle, int32_t backlog) { return Result(listen(handle, backlog)); }

SocketHandle PlatformSocket_Accept(SocketHandle handle, SocketAddress* peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    int client = accept4(handle, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (client < 0) return Fail(kInvalidSocketHandle);
    if (peer) *peer = FromSystem(reinterpret_cast<sockaddr*>(&address), length);
    return client;
}

int PlatformSocket_Connect(SocketHandle handle, const SocketAddress& address)
{
    if (connect(handle, Raw(address), address.length) == 0) return 0;
    if (errno == EINPROGRESS || errno == EAGAIN) {
        t_lastError = errno;
        return 1;
    }
    return Fail(-1);
}

int PlatformSocket_WaitWritable(SocketHandle handle, int32_t milliseconds)
{
    return WaitFor(handle, POLLOUT, milliseconds);
}

int PlatformSocket_WaitReadable(SocketHandle handle, int32_t milliseconds)
{
    return WaitFor(handle, POLLIN, milliseconds);
}

bool PlatformSocket_PeerClosed(SocketHandle handle)
{
    pollfd entry{handle, POLLRDHUP, 0};
    if (poll(&entry, 1, 0) <= 0) return false;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int PlatformSocket_PendingError(SocketHandle handle, int32_t* error)
{
    int value = 0;
    socklen_t length = sizeof(value);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return Fail(-1);
    *error = value;
    if (value != 0) t_lastError = value;
    return 0;
}

int64_t PlatformSocket_Send(SocketHandle handle, const void* data, size_t count)
{
    ssize_t sent;
    do {
        sent = send(handle, data, count, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? Fail(int64_t{-1}) : sent;
}

int64_t PlatformSocket_SendTo(SocketHandle handle, const void* data, size_t count, const SocketAddress& to)
{
    ssize_t sent;
    do {
        sent = sendto(handle, data, count, MSG_NOSIGNAL, Raw(to), to.length);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? Fail(int64_t{-1}) : sent;
}

int64_t PlatformSocket_Recv(SocketHandle handle, void* data, size_t count)
{
    ssize_t read;
    do {
        read = recv(handle, data, count, 0);
    } while (read < 0 && errno == EINTR);
    return read < 0 ? Fail(int64_t{-1}) : read;
}

int64_t PlatformSocket_RecvFrom(SocketHandle handle, void* data, size_t count, SocketAddress* from)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ssize_t read;
    do {
        read = recvfrom(handle, data, count, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address), &length);
    } while (read < 0 && errno == EINTR);
    if (read < 0) return Fail(int64_t{-1});
    if (from) *from = FromSystem(reinterpret_cast<sockaddr*>(&address), length);
    return read;
}

int32_t PlatformSocket_BytesAvailable(SocketHandle handle)
{
    int count = 0;
    if (ioctl(handle, FIONREAD, &count) != 0) return Fail(0);
    return count < 0 ? 0 : count;
}

int PlatformSocket_PeerAddress(SocketHandle handle, SocketAddress* peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return Fail(-1);
    *peer = FromSystem(reinterpret_cast<sockaddr*>(&address), length);
    return 0;
}

// --- Addresses ---

bool SocketAddress_Resolve(const char* host, std::vector<SocketAddress>* out, int32_t* error)
{
    out->clear();
    if (error) *error = 0;
    if (host == nullptr) {
        if (error) *error = EAI_NONAME;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
    addrinfo* list = nullptr;
    int result = getaddrinfo(host, nullptr, &hints, &list);
    if (result == EAI_NONAME || result == EAI_ADDRFAMILY || result == EAI_NODATA) {
        // A host with only loopback addresses has no "configured" family, so
        // a literal or a local name is asked again without that filter.
        hints.ai_flags = AI_ALL;
        result = getaddrinfo(host, nullptr, &hints, &list);
    }
    if (result != 0) {
        if (error) *error = result;
        return false;
    }
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        // The resolver lists each address once per socket kind.
        SocketAddress address = FromSystem(entry->ai_addr, entry->ai_addrlen);
        bool seen = false;
        for (const SocketAddress& known : *out)
            seen = seen ||
                   (known.length == address.length && std::memcmp(known.storage, address.storage, known.length) == 0);
        if (!seen) out->push_back(address);
    }
    freeaddrinfo(list);
    if (out->empty() && error) *error = EAI_NONAME;
    return !out->empty();
}

SocketFamily SocketAddress_Family(const SocketAddress& address)
{
    if (address.length < sizeof(sa_family_t)) return SocketFamily::None;
    switch (Raw(address)->sa_family) {
    case AF_INET: return SocketFamily::IPv4;
    case AF_INET6: return SocketFamily::IPv6;
    default: return SocketFamily::None;
    }
}

SocketAddress SocketAddress_FromIPv6(const uint8_t bytes[16], uint16_t port, uint32_t scope)
{
    SocketAddress out;
    sockaddr_in6* raw = Raw6(&out);
    raw->sin6_family = AF_INET6;
    raw->sin6_port = htons(port);
    std::memcpy(&raw->sin6_addr, bytes, 16);
    raw->sin6_scope_id = scope;
    out.length = sizeof(sockaddr_in6);
    return out;
}

SocketAddress SocketAddress_AnyIPv6(uint16_t port)
{
    const uint8_t any[16] = {};
    return SocketAddress_FromIPv6(any, port, 0);
}

SocketAddress SocketAddress_MapToIPv6(const SocketAddress& address)
{
    if (SocketAddress_Family(address) != SocketFamily::IPv4) return address;
    uint8_t bytes[16] = {};
    bytes[10] = 0xFF;
    bytes[11] = 0xFF;
    std::memcpy(bytes + 12, &Raw4(address)->sin_addr, 4);
    return SocketAddress_FromIPv6(bytes, ntohs(Raw4(address)->sin_port), 0);
}

bool SocketAddress_IsIPv4Mapped(const SocketAddress& address)
{
    return SocketAddress_Family(address) == SocketFamily::IPv6 && IN6_IS_ADDR_V4MAPPED(&Raw6(address)->sin6_addr);
}

uint16_t SocketAddress_Port(const SocketAddress& address)
{
    switch (SocketAddress_Family(address)) {
    case SocketFamily::IPv4: return ntohs(Raw4(address)->sin_port);
    case SocketFamily::IPv6: return ntohs(Raw6(address)->sin6_port);
    default: return 0;
    }
}

void SocketAddress_SetPort(SocketAddress* address, uint16_t port)
{
    switch (SocketAddress_Family(*address)) {
    case SocketFamily::IPv4: reinterpret_cast<sockaddr_in*>(address->storage)->sin_port = htons(port); break;
    case SocketFamily::IPv6: Raw6(address)->sin6_port = htons(port); break;
    default: break;
    }
}

bool SocketAddress_HostText(const SocketAddress& address, char* text, size_t size)
{
    if (size == 0) return false;
    text[0] = '\0';
    char host[INET6_ADDRSTRLEN] = {};
    switch (SocketAddress_Family(address)) {
    case SocketFamily::IPv4:
        if (inet_ntop(AF_INET, &Raw4(address)->sin_addr, host, sizeof(host)) == nullptr) return false;
        break;
    case SocketFamily::IPv6: {
        const sockaddr_in6* raw = Raw6(address);
        if (IN6_IS_ADDR_V4MAPPED(&raw->sin6_addr)) {
            if (inet_ntop(AF_INET, raw->sin6_addr.s6_addr + 12, host, sizeof(host)) == nullptr) return false;
            break;
        }
        if (inet_ntop(AF_INET6, &raw->sin6_addr, host, sizeof(host)) == nullptr) return false;
        if (IsLinkLocal(raw->sin6_addr)) {
            int written = std::snprintf(text, size, "%s%%%u", host, static_cast<unsigned>(raw->sin6_scope_id));
            if (written < 0 || static_cast<size_t>(written) >= size) {
                text[0] = '\0';
                return false;
            }
            return true;
        }
        break;
    }
    default: return false;
    }
    if (std::strlen(host) >= size) return false;
    std::strcpy(text, host);
    return true;
}

bool SocketAddress_SystemText(const SocketAddress& address, char* text, size_t size)
{
    if (size == 0) return false;
    text[0] = '\0';
    char host[INET6_ADDRSTRLEN + 16] = {};
    int written = -1;
    switch (SocketAddress_Family(address)) {
    case SocketFamily::IPv4:
        if (inet_ntop(AF_INET, &Raw4(address)->sin_addr, host, sizeof(host)) == nullptr) return false;
        written = std::snprintf(text, size, "%s:%u", host, static_cast<unsigned>(SocketAddress_Port(address)));
        break;
    case SocketFamily::IPv6: {
        const sockaddr_in6* raw = Raw6(address);
        if (inet_ntop(AF_INET6, &raw->sin6_addr, host, sizeof(host)) == nullptr) return false;
        if (raw->sin6_scope_id != 0)
            written = std::snprintf(text, size, "[%s%%%u]:%u", host, static_cast<unsigned>(raw->sin6_scope_id),
                                    static_cast<unsigned>(ntohs(raw->sin6_port)));
        else
            written = std::snprintf(text, size, "[%s]:%u", host, static_cast<unsigned>(ntohs(raw->sin6_port)));
        break;
    }
    default: return false;
    }
    if (written < 0 || static_cast<size_t>(written) >= size) {
        text[0] = '\0';
        return false;
    }
    return true;
}
