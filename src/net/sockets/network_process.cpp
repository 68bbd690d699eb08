#include "net/sockets/network_process.h"

#include "net/sockets/kv_server.h"
#include "net/sockets/kv_socket.h"
#include "net/sockets/reliable_udp.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/socket_table.h"

namespace {

bool ReadyToDrain(const kvSocket* socket)
{
    return !socket->m_receiveBlock.Empty() && socket->m_owner == nullptr && !socket->m_connectPending &&
           !socket->m_webSocketOpening && !socket->m_handshakePending &&
           socket->m_handle != kInvalidSocketHandle;
}

}  // namespace

void Network_Process()
{
    bool rebuilt = Network_HandleInterfaceChange();
    SocketMutexGuard lock;
    for (int32_t index = 0; index < kSocketTableSize; ++index) {
        SocketSlot* slot = SocketTable_Get(index);
        if (!slot->inUse) continue;
        if (kvSocket* socket = slot->socket) {
            if (rebuilt && socket->m_multicast) Socket_SetMulticast(socket, Network_GetIpv6InterfaceSet());
            Socket_PollConnect(socket);
            if (!ReadyToDrain(socket)) continue;
            if (SocketType_IsStream(socket->m_kind))
                Socket_ReceiveStream(socket, nullptr);
            else if (SocketType_IsDatagram(socket->m_kind))
                Socket_ReceiveUdp(socket);
        } else if (kvServer* server = slot->server) {
            kvSocket* listening = server->m_listenSocket;
            if (rebuilt && listening != nullptr && listening->m_multicast)
                Socket_SetMulticast(listening, Network_GetIpv6InterfaceSet());
            Server_Process(server);
        }
    }
    Rely_ProcessTimers();
}

void SocketTable_ServiceServers()
{
    SocketMutexGuard lock;
    for (int32_t index = 0; index < kSocketTableSize; ++index) {
        SocketSlot* slot = SocketTable_Get(index);
        if (slot->inUse && slot->server != nullptr) Server_Process(slot->server);
    }
}

void SocketTable_FreeAll()
{
    for (int32_t index = 0; index < kSocketTableSize; ++index) {
        SocketMutexGuard lock;
        if (SocketTable_Get(index)->inUse) SocketTable_Free(index);
    }
}
