// A socket server: a listening socket on a port and the clients it accepted,
// each in a socket-table row of its own with the server as owner.
//
// Only what the socket table and the per-step processing call exists so far:
// the record, its listening socket and its client count. Accepting and
// serving clients, and the built-ins that make servers, come with the server
// work; until then no script can make a server and Server_Process has
// nothing to serve.
#pragma once

#include <cstdint>

class kvSocket;

constexpr int32_t kServerMaxClientsDefault = 1014;

class kvServer {
public:
    explicit kvServer(bool raw);
    // Closes and deletes the listening socket (the clients' rows are freed
    // first by the table).
    ~kvServer();
    kvServer(const kvServer&) = delete;
    kvServer& operator=(const kvServer&) = delete;

    kvSocket* m_listenSocket = nullptr;
    int32_t m_index = -1;
    int32_t m_kind = 0;
    bool m_raw = false;
    int32_t m_maxClients = kServerMaxClientsDefault;
    int32_t m_clientCount = 0;
};

// Stores the index in the server and its listening socket.
void Server_SetIndex(kvServer* server, int32_t index);
// One step of the server's work.
void Server_Process(kvServer* server);
// Stops watching the client; when it was watched the client count drops.
bool Server_ForgetClient(kvServer* server, kvSocket* client);
// A packet of an accepted client, by the client's state (message type -1
// for none).
void Server_OnClientData(kvServer* server, kvSocket* client, const uint8_t* data, int32_t n, int32_t messageType);
