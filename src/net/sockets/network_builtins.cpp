#include "net/sockets/network_builtins.h"

#include <string>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_roots.h"
#include "net/sockets/kv_server.h"
#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/socket_table.h"
#include "net/sockets/wire_protocol.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

constexpr int32_t kSendBinary = 1;
constexpr int32_t kSendText = 2;

// Raises the live-wallpaper refusal with the built-in's name; true when it
// did (and the raise returned).
bool RefusedInLiveWallpaper(const char* name)
{
    if (!LiveWallpaper_Active()) return false;
    Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}

bool CheckArgumentCount(int argc, int wanted)
{
    if (argc == wanted) return true;
    Error_Raise("Illegal argument count");
    return false;
}

// The socket of argument n; a negative index, or one that names no socket,
// raises "Illegal socket index". Under the lock.
kvSocket* ArgSocket(RValue* args, int n)
{
    int32_t index = KVGI32(args, n);
    kvSocket* socket = SocketTable_GetSocket(index);
    if (socket == nullptr) Error_Raise("Illegal socket index");
    return socket;
}

// The buffer of a buffer reference argument, or null.
IBuffer* ArgBuffer(RValue* args, int n) { return Buffer_GetFromIndex(Arg_GetRef(args, n, REFTYPE_BUFFER, false)); }

// A script's byte count for the buffer: never past its end; -1 for a
// negative count.
int32_t SendCount(const IBuffer* buffer, int32_t size)
{
    if (size < 0) return -1;
    return static_cast<uint32_t>(size) > buffer->Size() ? static_cast<int32_t>(buffer->Size()) : size;
}

// The socket of a row for the stream send built-ins; null for a free row,
// and (after a console line naming the built-in) for a server or a datagram
// socket.
kvSocket* StreamSocketOf(int32_t index, const char* name)
{
    SocketSlot* slot = SocketTable_Get(index);
    if (slot == nullptr || !slot->inUse) return nullptr;
    if (slot->server != nullptr) {
        g_pMainConsole->Output("%s() - can only be used on TCP sockets (not servers)\n", name);
        return nullptr;
    }
    kvSocket* socket = slot->socket;
    if (socket != nullptr && SocketType_IsDatagram(socket->m_kind)) {
        g_pMainConsole->Output("%s() - can only be used on TCP sockets\n", name);
        return nullptr;
    }
    return socket;
}

// Sets a flag for the length of a call and puts the old value back however
// the call ends.
class FlagScope {
public:
    FlagScope(bool* flag, bool value) : m_flag(flag), m_saved(*flag) { *flag = value; }
    ~FlagScope() { *m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool* m_flag;
    bool m_saved;
};

// Both creation built-ins: claims a row and files a new socket of the kind in
// it; -1 when the kind is refused.
int32_t CreateSocket(int32_t kind)
{
    if (kind == eSocketType_bluetooth) {
        Error_Raise("Error: Bluetooth not yet implemented");
        return -1;
    }
    if (SocketType_IsWebSocket(kind)) {
        // There is no WebSocket client on this platform yet.
        g_pMainConsole->Output("WebSocket is only available on Windows 8 and newer");
        return -1;
    }
    if (!SocketType_IsStream(kind) && !SocketType_IsDatagram(kind)) {
        g_pMainConsole->Output("network_create_socket - unknown socket type %d\n", kind);
        return -1;
    }
    int32_t index = SocketTable_Alloc();
    if (index < 0) {
        Error_Raise("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new kvSocket(kind, kSocketMessageLimit);
    SocketTable_Get(index)->socket = socket;
    socket->m_index = index;
    socket->m_receiveBlock.Reserve(kSocketReceiveBlockSize);
    return index;
}

void SetReal(RValue* result, double value) { RValue_SetReal(result, value); }

// The connect built-ins after their own checks: connects the socket of
// argument 0 to argument 1 : argument 2.
int32_t ConnectSocket(RValue* args, bool raw, bool handshake, bool straightToOs)
{
    Network_EnsureStarted();
    const char* host = KVGS(args, 1);
    int32_t port = KVGI32(args, 2);
    SocketMutexGuard lock;
    kvSocket* socket = ArgSocket(args, 0);
    if (socket == nullptr) return -1;
    socket->m_raw = raw;
    if (!straightToOs) return Socket_Connect(socket, host, port, handshake);
    // A raw connect: no handshake, then or later.
    socket->m_handshakeRequested = false;
    socket->m_handshakeEnabled = false;
    return ConnectWrap(socket, host, port);
}

}  // namespace

// --- Creating ---

BUILTIN(F_NetworkCreateSocket)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_create_socket")) return;
    int32_t kind = KVGI32(args, 0);
    Network_EnsureStarted();
    SocketMutexGuard lock;
    int32_t index = CreateSocket(kind);
    if (index < 0) return;
    kvSocket* socket = SocketTable_GetSocket(index);
    // A UDP socket gets its handle at once; the system gives it a port at its
    // first send. Stream sockets get theirs when they connect.
    if (SocketType_IsDatagram(kind)) Socket_CreateHandle(socket);
    SetReal(result, index);
}

BUILTIN(F_NetworkCreateSocketExt)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_create_socket")) return;
    int32_t kind = KVGI32(args, 0);
    int32_t port = KVGI32(args, 1);
    Network_EnsureStarted();
    SocketMutexGuard lock;
    int32_t index = CreateSocket(kind);
    if (index < 0) return;
    kvSocket* socket = SocketTable_GetSocket(index);
    Socket_CreateHandle(socket);
    if (kind != 3 && Socket_Bind(socket, SocketAddress_AnyIPv6(static_cast<uint16_t>(port))) != 0) {
        SocketTable_Free(index);
        return;
    }
    SetReal(result, index);
}

// --- Connecting ---

BUILTIN(F_NetworkConnect)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_connect")) return;
    if (!CheckArgumentCount(argc, 3)) return;
    SetReal(result, ConnectSocket(args, false, true, false));
}

BUILTIN(F_NetworkConnectAsync)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_connect_async")) return;
    if (!CheckArgumentCount(argc, 3)) return;
    FlagScope async(&g_network_async_connect, true);
    if (ConnectSocket(args, false, true, false) == 0) SetReal(result, KVGI32(args, 0));
}

BUILTIN(F_NetworkConnectRaw)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_connect_raw")) return;
    SetReal(result, ConnectSocket(args, true, false, true));
}

BUILTIN(F_NetworkConnectRawAsync)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_connect_raw_async")) return;
    FlagScope async(&g_network_async_connect, true);
    if (ConnectSocket(args, true, false, false) == 0) SetReal(result, KVGI32(args, 0));
}

// --- Sending ---

BUILTIN(F_NetworkSendPacket)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_send_packet")) return;
    int32_t index = KVGI32(args, 0);
    IBuffer* buffer = ArgBuffer(args, 1);
    int32_t size = KVGI32(args, 2);
    SocketMutexGuard lock;
    kvSocket* socket = StreamSocketOf(index, "network_send_packet");
    if (socket == nullptr) return;
    if (socket->m_raw)
        g_pMainConsole->Output(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    if (buffer == nullptr) return;
    int32_t count = SendCount(buffer, size);
    if (count < 0) return;
    if (SocketType_IsWebSocket(socket->m_kind)) {
        if (Socket_SendStream(socket, buffer->Data(), count, true, false) >= 0) SetReal(result, count);
        return;
    }
    SetReal(result, static_cast<double>(Socket_SendFramed(socket, buffer->Data(), count)));
}

BUILTIN(F_NetworkSendRaw)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_send_raw")) return;
    if (argc != 3 && argc != 4) {
        Error_Raise("Illegal argument count");
        return;
    }
    int32_t index = KVGI32(args, 0);
    IBuffer* buffer = ArgBuffer(args, 1);
    int32_t size = KVGI32(args, 2);
    int32_t options = argc > 3 ? KVGI32(args, 3) : 0;
    if ((options & (kSendBinary | kSendText)) == (kSendBinary | kSendText)) {
        Error_Raise("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        return;
    }
    if (options > 3 || options < 0) {
        Error_Raise("network_send_raw() - Invalid 'options' parameter");
        return;
    }
    SocketMutexGuard lock;
    kvSocket* socket = StreamSocketOf(index, "network_send_raw");
    if (socket == nullptr) return;
    if (!socket->m_raw)
        g_pMainConsole->Output(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    if (SocketType_IsWebSocket(socket->m_kind)) {
        if (buffer == nullptr) return;
        int32_t count = SendCount(buffer, size);
        if (count >= 0 && Socket_SendStream(socket, buffer->Data(), count, false, (options & kSendText) != 0) >= 0)
            SetReal(result, count);
        return;
    }
    if (options & kSendBinary) {
        Error_Raise("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
        return;
    }
    if (options & kSendText) {
        Error_Raise("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
        return;
    }
    if (buffer == nullptr) return;
    int32_t count = SendCount(buffer, size);
    if (count < 0) return;
    SetReal(result, static_cast<double>(Socket_Send(socket, buffer->Data(), count)));
}

namespace {
void SendUdp(RValue* result, RValue* args, bool framed, const char* name)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper(name)) return;
    int32_t index = KVGI32(args, 0);
    const char* host = KVGS(args, 1);
    int32_t port = KVGI32(args, 2);
    int32_t buffer = Arg_GetRef(args, 3, REFTYPE_BUFFER, false);
    int32_t size = KVGI32(args, 4);
    SetReal(result, Network_SendUdp(index, host, port, buffer, size, framed, name));
}
}  // namespace

BUILTIN(F_NetworkSendUdp)
{
    SendUdp(result, args, true, "network_send_udp");
}

BUILTIN(F_NetworkSendUdpRaw)
{
    SendUdp(result, args, false, "network_send_udp_raw");
}

BUILTIN(F_NetworkSendBroadcast)
{
    SetReal(result, -1);
    if (RefusedInLiveWallpaper("network_send_broadcast")) return;
    int32_t index = KVGI32(args, 0);
    int32_t port = KVGI32(args, 1);
    IBuffer* buffer = ArgBuffer(args, 2);
    int32_t size = KVGI32(args, 3);
    if (buffer == nullptr) {
        Error_Raise("Illegal Buffer ID");
        return;
    }
    Network_EnsureStarted();
    SocketMutexGuard lock;
    kvSocket* socket = SocketTable_GetSocketOrListener(index);
    if (socket == nullptr) {
        g_pMainConsole->Output("network_send_broadcast - invalid socket ID specified (%d)\n", index);
        return;
    }
    if (SocketType_IsStream(socket->m_kind)) {
        g_pMainConsole->Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    int32_t count = SendCount(buffer, size);
    if (count < 0) return;
    int32_t sent = Socket_SendBroadcast(socket, port, buffer->Data(), count);
    SetReal(result, sent == 0 ? count : sent);
}

// --- Names, destroying and settings ---

BUILTIN(F_NetworkResolve)
{
    RValue_SetString(result, "");
    if (RefusedInLiveWallpaper("network_resolve")) return;
    const char* host = KVGS(args, 0);
    Network_EnsureStarted();
    std::string text;
    if (Network_ResolveToText(host, &text)) RValue_SetString(result, text.c_str());
}

BUILTIN(F_NetworkDestroy)
{
    if (RefusedInLiveWallpaper("network_destroy")) return;
    SocketTable_Free(KVGI32(args, 0));
}

BUILTIN(F_NetworkSetTimeout)
{
    SetReal(result, 0);
    if (RefusedInLiveWallpaper("network_set_timeout")) return;
    int32_t index = KVGI32(args, 0);
    int32_t readMilliseconds = KVGI32(args, 1);
    int32_t writeMilliseconds = KVGI32(args, 2);
    SocketMutexGuard lock;
    kvSocket* socket = SocketTable_GetSocketOrListener(index);
    if (socket == nullptr) return;
    SetReal(result, Socket_SetTimeouts(socket, readMilliseconds, writeMilliseconds));
}

BUILTIN(F_NetworkSetConfig)
{
    SetReal(result, 0);
    if (RefusedInLiveWallpaper("network_set_config")) return;
    if (argc < 1) {
        Error_Raise("Illegal argument count");
        return;
    }
    int32_t option = KVGI32(args, 0);
    if (option < 0 || option > 8) {
        SetReal(result, -1);
        Error_Raise("network_set_config : unknown parameter");
        return;
    }
    // Every option takes a value after it; options 5 and 8 a second one.
    if (argc < (option == 5 || option == 8 ? 3 : 2)) {
        Error_Raise("Illegal argument count");
        return;
    }
    SocketMutexGuard lock;
    if (option == 0) {
        g_network_connect_timeout = KVGI32(args, 1);
        return;
    }
    if (option == 1) {
        g_network_async_connect = KVGB(args, 1);
        return;
    }
    SocketSlot* slot = SocketTable_Get(KVGI32(args, 1));
    if (slot == nullptr || !slot->inUse) return;
    kvSocket* socket = SocketTable_GetSocketOrListener(KVGI32(args, 1));
    switch (option) {
    case 2:
    case 3:
        if (slot->server != nullptr) {
            Error_Raise(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                    : "unable to disable reliable UDP on a server it must be a socket");
            return;
        }
        if (socket) socket->m_reliableUdp = option == 2;
        return;
    case 4:
        if (socket) SetReal(result, Socket_SetOption(socket));
        return;
    case 5:
        if (slot->server != nullptr) {
            Error_Raise("unable to set WS Protocol on a server it must be a socket");
            return;
        }
        if (socket) {
            socket->m_webSocketProtocol = KVGS(args, 2);
            socket->m_hasWebSocketProtocol = true;
        }
        return;
    case 6:
    case 7:
        if (socket) Socket_SetMulticastEnabled(socket, option == 6);
        return;
    case 8:
        if (socket) socket->m_messageSizeLimit = KVGI32(args, 2);
        return;
    default: return;
    }
}

// --- Registration ---

void Function_Networking_Init()
{
    SocketTable_Clear();
    Function_Add("network_create_socket", F_NetworkCreateSocket, 1, true);
    Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2, true);
    Function_Add("network_connect", F_NetworkConnect, -1, true);
    Function_Add("network_connect_async", F_NetworkConnectAsync, -1, true);
    Function_Add("network_connect_raw", F_NetworkConnectRaw, 3, true);
    Function_Add("network_connect_raw_async", F_NetworkConnectRawAsync, 3, true);
    Function_Add("network_send_packet", F_NetworkSendPacket, 3, true);
    Function_Add("network_send_raw", F_NetworkSendRaw, -1, true);
    Function_Add("network_send_udp", F_NetworkSendUdp, 5, true);
    Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5, true);
    Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 4, true);
    Function_Add("network_resolve", F_NetworkResolve, 1, true);
    Function_Add("network_destroy", F_NetworkDestroy, 1, true);
    Function_Add("network_set_timeout", F_NetworkSetTimeout, 3, true);
    Function_Add("network_set_config", F_NetworkSetConfig, -1, true);
}
