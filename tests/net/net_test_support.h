// Shared pieces of the network tests: a fixture that starts every test from
// an empty socket table, request list and buffer table with the network and
// buffer built-ins registered and the console captured; a recorder of the
// asynchronous events a step fires; and loopback peers built on the plain
// system socket calls, so that the code under test never checks itself.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_builtins.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/files/file_roots.h"
#include "net/async/async_events.h"
#include "net/sockets/kv_socket.h"
#include "net/sockets/network_builtins.h"
#include "net/sockets/network_process.h"
#include "net/sockets/socket_table.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "support/runtime_fixture.h"

namespace brennik::test {

inline std::string& CapturedConsole()
{
    static std::string text;
    return text;
}
inline void CaptureConsole(const char* text) { CapturedConsole() += text; }

// What one fired event showed while it ran.
struct FiredEvent {
    int32_t eventNumber = -1;
    int32_t map = -1;
    int32_t asyncLoad = -2;  // Async_GetCurrentMap() during the event
    double type = -1;
    double id = -1;
    double size = -1;
    double port = -1;
    double succeeded = -1;
    std::string ip;
    int32_t buffer = -1;
    bool bufferLive = false;  // the buffer existed during the event
    std::string bytes;        // the buffer's used bytes, copied during the event
};

inline const RValue* MapValue(CDS_Map* map, const char* key)
{
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* entry = map->Find(&k);
    RValue_Release(&k);
    return entry ? &entry->value : nullptr;
}

inline double MapReal(CDS_Map* map, const char* key)
{
    const RValue* v = MapValue(map, key);
    return v ? RValue_ToReal(v) : -1;
}

inline std::string MapText(CDS_Map* map, const char* key)
{
    const RValue* v = MapValue(map, key);
    return v && RValue_Kind(v) == VALUE_STRING ? RValue_TextOrEmpty(v) : std::string("<none>");
}

// Records every event a step fires.
class EventLog {
public:
    static void Perform(int32_t eventNumber, int32_t map, void* user)
    {
        auto* log = static_cast<EventLog*>(user);
        FiredEvent event;
        event.eventNumber = eventNumber;
        event.map = map;
        event.asyncLoad = Async_GetCurrentMap();
        if (CDS_Map* m = DsMap_GetFromIndex(map)) {
            event.type = MapReal(m, "type");
            event.id = MapReal(m, "id");
            event.size = MapReal(m, "size");
            event.port = MapReal(m, "port");
            event.succeeded = MapReal(m, "succeeded");
            event.ip = MapText(m, "ip");
            if (const RValue* buffer = MapValue(m, "buffer")) {
                event.buffer = Ref_Index(buffer);
                if (IBuffer* b = Buffer_GetFromIndex(event.buffer)) {
                    event.bufferLive = true;
                    event.bytes.assign(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->UsedSize()));
                }
            }
        }
        log->events.push_back(event);
        if (log->onEvent) log->onEvent(event);
    }

    // Fires what is due in one asynchronous step and answers what fired.
    std::vector<FiredEvent> Step()
    {
        events.clear();
        Async_ProcessQueue(&EventLog::Perform, this);
        return events;
    }

    std::vector<FiredEvent> events;
    std::function<void(const FiredEvent&)> onEvent;
};

// A fresh network module for every test.
class NetTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Buffer_FreeTable();
        Function_Clear();
        Buffer_InitLocks();
        Function_Networking_Init();
        Async_FreeAll();
        CapturedConsole().clear();
        DebugOverlay_SetOutputHook(CaptureConsole);
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
    }
    void TearDown() override
    {
        SocketTable_FreeAll();
        Async_FreeAll();
        DebugOverlay_SetOutputHook(nullptr);
        LiveWallpaper_SetActive(false);
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
        Buffer_FreeTable();
        Function_Clear();
        RuntimeTest::TearDown();
    }

    // Calls a registered built-in by name.
    static Value Call(const char* name, std::initializer_list<Value> arguments)
    {
        return CallByName(name, std::vector<Value>(arguments));
    }
    static double CallReal(const char* name, std::initializer_list<Value> arguments)
    {
        Value result = Call(name, arguments);
        return RValue_ToReal(result.get());
    }

    // A buffer holding the bytes; its reference value.
    static Value BufferWith(const std::string& bytes)
    {
        int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
        IBuffer* buffer = Buffer_GetFromIndex(index);
        if (!bytes.empty()) std::memcpy(buffer->Data(), bytes.data(), bytes.size());
        buffer->RaiseUsedSize(static_cast<int64_t>(bytes.size()));
        return Value::Ref(REFTYPE_BUFFER, index);
    }

    // One frame's network work and asynchronous step.
    std::vector<FiredEvent> Step()
    {
        Network_Process();
        return m_log.Step();
    }

    static int HandleOf(int32_t socket)
    {
        kvSocket* s = SocketTable_GetSocket(socket);
        return s ? s->m_handle : -1;
    }

    EventLog m_log;
};

// --- Loopback peers on the plain system calls ---

// Waits (bounded) until the descriptor has something to read.
inline bool WaitReadable(int fd, int milliseconds = 2000)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) == 1;
}

inline bool WaitWritable(int fd, int milliseconds = 2000)
{
    pollfd entry{fd, POLLOUT, 0};
    return poll(&entry, 1, milliseconds) == 1;
}

inline int PortOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// A TCP listener on 127.0.0.1 with a port of the system's choosing.
class TcpPeer {
public:
    TcpPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 16);
        m_port = PortOf(m_listener);
    }
    ~TcpPeer()
    {
        if (m_client >= 0) close(m_client);
        close(m_listener);
    }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    int Port() const { return m_port; }
    // Takes the waiting connection; false when none came in time.
    bool Accept()
    {
        if (!WaitReadable(m_listener)) return false;
        m_client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    bool Send(const std::string& bytes)
    {
        return send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads exactly n bytes (bounded wait); what arrived.
    std::string Receive(size_t n)
    {
        std::string bytes;
        while (bytes.size() < n && WaitReadable(m_client)) {
            char chunk[4096];
            ssize_t got = recv(m_client, chunk, std::min(sizeof(chunk), n - bytes.size()), 0);
            if (got <= 0) break;
            bytes.append(chunk, static_cast<size_t>(got));
        }
        return bytes;
    }
    // Closes the connection, with a reset instead of an orderly end when asked.
    void Close(bool reset)
    {
        if (reset) {
            linger value{1, 0};
            setsockopt(m_client, SOL_SOCKET, SO_LINGER, &value, sizeof(value));
        }
        close(m_client);
        m_client = -1;
    }
    int Client() const { return m_client; }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
};

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class UdpPeer {
public:
    UdpPeer()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        m_port = PortOf(m_fd);
    }
    ~UdpPeer() { close(m_fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int Port() const { return m_port; }
    bool SendTo(int port, const std::string& bytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The next datagram (bounded wait); "<none>" when none came.
    std::string Receive()
    {
        if (!WaitReadable(m_fd)) return "<none>";
        char datagram[65536];
        ssize_t got = recv(m_fd, datagram, sizeof(datagram), 0);
        return got < 0 ? "<none>" : std::string(datagram, static_cast<size_t>(got));
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Little-endian framing of the engine protocol, built by hand.
inline std::string Word(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}
inline std::string Frame(const std::string& payload)
{
    return Word(0xDEADC0DEu) + Word(12) + Word(static_cast<uint32_t>(payload.size())) + payload;
}

}  // namespace brennik::test
