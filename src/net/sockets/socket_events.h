// The networking asynchronous event (68) and the maps it carries, by type:
// 1 a server's client connected, 2 it disconnected, 3 data arrived, 4 a
// non-blocking connect finished.
#pragma once

#include <cstdint>

class kvSocket;

constexpr int32_t NETWORK_EVENT_CONNECT = 1;
constexpr int32_t NETWORK_EVENT_DISCONNECT = 2;
constexpr int32_t NETWORK_EVENT_DATA = 3;
constexpr int32_t NETWORK_EVENT_NONBLOCKING_CONNECT = 4;

// {"type" 3, "id", "size", ["server"], "buffer", "ip", "port",
// ["message_type"]}, posted with the buffer so that it is deleted after the
// event. Message type -1 leaves "message_type" out.
void SocketEvent_Data(kvSocket* socket, int32_t buffer, int32_t size, int32_t messageType);
// {"type" 1 or 2, "id" server, "socket" client, "port", "other_port", "ip"}.
void SocketEvent_Connect(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip);
void SocketEvent_Disconnect(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip);
// {"type" 4, "socket", "id", "succeeded", "ip", "port"}.
void SocketEvent_NonBlockingConnect(kvSocket* socket, bool succeeded);
