#include "net/sockets/socket_table.h"

#include <cstring>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "net/sockets/kv_server.h"
#include "net/sockets/kv_socket.h"
#include "net/sockets/reliable_udp.h"
#include "net/sockets/socket_events.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/wire_protocol.h"
#include "platform/system/mutex.h"
#include "runtime/console.h"

bool g_network_async_connect = false;
int32_t g_network_connect_timeout = 50000;
bool g_network_debug = false;

namespace {

SocketSlot s_table[kSocketTableSize] = {};
bool s_started = false;

Mutex* SocketMutex()
{
    static Mutex* mutex = Mutex_Create(new Mutex{}, "SocketMutex");
    return mutex;
}

void ClearSlot(SocketSlot* slot)
{
    slot->socket = nullptr;
    slot->server = nullptr;
    slot->owner = nullptr;
}

}  // namespace

void SocketMutex_Lock() { Mutex_Lock(SocketMutex()); }
void SocketMutex_Unlock() { Mutex_Unlock(SocketMutex()); }

void Network_EnsureStarted()
{
    SocketMutexGuard lock;
    if (s_started) return;
    Network_Init();
    s_started = true;
}

// --- Rows ---

SocketSlot* SocketTable_Get(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize) return nullptr;
    return &s_table[index];
}

kvSocket* SocketTable_GetSocket(int32_t index)
{
    SocketSlot* slot = SocketTable_Get(index);
    return slot != nullptr && slot->inUse ? slot->socket : nullptr;
}

kvSocket* SocketTable_GetSocketOrListener(int32_t index)
{
    SocketSlot* slot = SocketTable_Get(index);
    if (slot == nullptr || !slot->inUse) return nullptr;
    if (slot->socket != nullptr) return slot->socket;
    return slot->server != nullptr ? slot->server->m_listenSocket : nullptr;
}

int32_t SocketTable_Alloc()
{
    SocketMutexGuard lock;
    for (int32_t index = 0; index < kSocketTableSize; ++index) {
        if (s_table[index].inUse) continue;
        s_table[index].inUse = true;
        ClearSlot(&s_table[index]);
        return index;
    }
    return -1;
}

void SocketTable_Free(int32_t index)
{
    if (index >= kSocketTableSize) {
        g_pMainConsole->Output("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    if (index < 0) return;
    SocketMutexGuard lock;
    SocketSlot* slot = &s_table[index];
    if (!slot->inUse) return;
    slot->inUse = false;
    if (kvServer* server = slot->server) {
        for (SocketSlot& other : s_table) {
            if (&other == slot || !other.inUse || other.owner != server) continue;
            if (!Server_ForgetClient(server, other.socket)) continue;
            delete other.socket;
            other.inUse = false;
            ClearSlot(&other);
        }
        delete server;
    }
    if (kvSocket* socket = slot->socket) {
        if (socket->m_owner != nullptr) Server_ForgetClient(socket->m_owner, socket);
        Socket_CloseHandle(socket);
        socket->m_clientState = CLIENT_STATE_CLOSED;
        delete socket;
    }
    ClearSlot(slot);
}

int32_t FreeSocket(kvSocket* socket)
{
    SocketMutexGuard lock;
    for (int32_t index = 0; index < kSocketTableSize; ++index) {
        if (s_table[index].inUse && s_table[index].socket == socket) {
            SocketTable_Free(index);
            return index;
        }
    }
    return -1;
}

void SocketTable_Clear()
{
    SocketMutexGuard lock;
    for (SocketSlot& slot : s_table) {
        slot.inUse = false;
        ClearSlot(&slot);
    }
}

// --- Datagrams and received data ---

int32_t Network_SendUdp(int32_t index, const char* host, int32_t port, int32_t buffer, int32_t size, bool framed,
                        const char* name)
{
    SocketMutexGuard lock;
    kvSocket* socket = SocketTable_GetSocketOrListener(index);
    IBuffer* bytes = Buffer_GetFromIndex(buffer);
    if (socket == nullptr || bytes == nullptr) return -1;
    // Never read past the buffer, whatever count the script gives.
    if (size < 0) return -1;
    if (static_cast<uint32_t>(size) > bytes->Size()) size = static_cast<int32_t>(bytes->Size());

    if (framed && socket->m_reliableUdp) {
        if (SocketType_IsStream(socket->m_kind)) {
            g_pMainConsole->Output("%s() - can only send UDP on UDP sockets\n", name);
            return -1;
        }
        return Rely_Send(socket, host, port, bytes->Data(), size);
    }
    if (!SocketType_IsDatagram(socket->m_kind)) {
        g_pMainConsole->Output("%s() - can only send UDP on UDP sockets\n", name);
        return -1;
    }
    return Socket_BuildDatagram(socket, host, port, bytes->Data(), size, framed);
}

void Socket_DeliverData(kvSocket* socket, const uint8_t* data, int32_t n, int32_t messageType)
{
    if (n < 0) return;
    if (g_network_debug) {
        g_pMainConsole->Output("RCV : ");
        Console_HexDump(data, n);
    }
    int32_t buffer = Buffer_Create(n, buffer_fixed, 1);
    IBuffer* target = Buffer_GetFromIndex(buffer);
    if (target == nullptr) return;
    if (n > 0) std::memcpy(target->Data(), data, static_cast<size_t>(n));
    target->RaiseUsedSize(n);
    SocketEvent_Data(socket, buffer, n, messageType);
}
