#include "net/sockets/kv_server.h"

#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_table.h"

kvServer::kvServer(bool raw) : m_raw(raw) { Network_EnsureStarted(); }

kvServer::~kvServer()
{
    delete m_listenSocket;
    m_listenSocket = nullptr;
}

void Server_SetIndex(kvServer* server, int32_t index)
{
    server->m_index = index;
    if (server->m_listenSocket) server->m_listenSocket->m_index = index;
}

void Server_Process(kvServer*) {}

bool Server_ForgetClient(kvServer* server, kvSocket* client)
{
    if (server == nullptr || client == nullptr || client->m_owner != server) return false;
    if (server->m_clientCount > 0) --server->m_clientCount;
    return true;
}

void Server_OnClientData(kvServer*, kvSocket* client, const uint8_t* data, int32_t n, int32_t messageType)
{
    // A connected client's packets reach the game as its own data events;
    // the other states belong to the handshake, which servers do not run yet.
    if (client->m_clientState == CLIENT_STATE_CONNECTED) Socket_DeliverData(client, data, n, messageType);
}
