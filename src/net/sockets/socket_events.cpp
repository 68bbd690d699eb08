#include "net/sockets/socket_events.h"

#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "net/async/async_events.h"
#include "net/sockets/kv_server.h"
#include "net/sockets/kv_socket.h"
#include "runtime/rvalue.h"

namespace {

void PostConnection(int32_t type, int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip)
{
    int32_t map = DsMap_Create(0);
    DsMap_AddReal(map, "type", type);
    DsMap_AddReal(map, "id", server);
    DsMap_AddReal(map, "socket", client);
    DsMap_AddReal(map, "port", port);
    DsMap_AddReal(map, "other_port", otherPort);
    DsMap_AddString(map, "ip", ip ? ip : "");
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_NETWORKING);
}

}  // namespace

void SocketEvent_Data(kvSocket* socket, int32_t buffer, int32_t size, int32_t messageType)
{
    int32_t map = DsMap_Create(0);
    DsMap_AddReal(map, "type", NETWORK_EVENT_DATA);
    DsMap_AddReal(map, "id", socket->m_index);
    DsMap_AddReal(map, "size", size);
    if (socket->m_owner != nullptr) DsMap_AddReal(map, "server", socket->m_owner->m_index);
    RValue reference;
    RValue_InitUndefined(&reference);
    RValue_SetRefValue(&reference, REFTYPE_BUFFER, buffer);
    DsMap_AddValueByIndex(map, "buffer", &reference);
    DsMap_AddString(map, "ip", socket->m_addressText);
    DsMap_AddReal(map, "port", socket->m_port);
    if (messageType >= 0) DsMap_AddReal(map, "message_type", messageType);
    ExtIfc_PostAsyncEvent(map, buffer, ASYNC_EVENT_NETWORKING);
}

void SocketEvent_Connect(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip)
{
    PostConnection(NETWORK_EVENT_CONNECT, server, client, port, otherPort, ip);
}

void SocketEvent_Disconnect(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip)
{
    PostConnection(NETWORK_EVENT_DISCONNECT, server, client, port, otherPort, ip);
}

void SocketEvent_NonBlockingConnect(kvSocket* socket, bool succeeded)
{
    int32_t map = DsMap_Create(0);
    DsMap_AddReal(map, "type", NETWORK_EVENT_NONBLOCKING_CONNECT);
    DsMap_AddReal(map, "socket", socket->m_index);
    DsMap_AddReal(map, "id", socket->m_index);
    DsMap_AddReal(map, "succeeded", succeeded ? 1.0 : 0.0);
    DsMap_AddString(map, "ip", socket->m_addressText);
    DsMap_AddReal(map, "port", socket->m_port);
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_NETWORKING);
}
