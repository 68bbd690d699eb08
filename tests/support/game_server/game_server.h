// A scripted game server for tests: it speaks the client's protocol on
// loopback and answers from rules, records everything the client sends, and
// makes the faults a test asks for. It is a test fixture, not a server: it
// protects nothing and trusts every client.
//
// Wire: UDP carries one JSON object per datagram; TCP one JSON object plus
// "\n" per message, both ways. Messages carry "type".
//
// Pumped mode (tests): single-threaded; the test calls Pump() between frames
// and every order is fixed. Time is the clock the test gives. Threaded mode
// (brennik-fake-server) pumps on its own thread.
//
// Built on POSIX sockets and json-c only, so that no fault of the client's
// code can hide in code the two share.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake_server {

// One message seen or sent.
struct Record {
    int64_t time;            // the clock's milliseconds
    bool fromClient;
    bool udp;
    int connection;          // TCP connection number; 0 for UDP
    std::string peer;        // "127.0.0.1:port"
    std::string raw;         // the bytes (a TCP line without its "\n")
    std::string type;        // "type" of the decoded object, "" if none
    std::string json;        // the decoded object printed again; "" if not JSON
};

// A protocol fault of the client.
struct Fault {
    int64_t time;
    int connection;  // 0 for UDP
    std::string what;  // "datagram over 4096 characters", "not JSON", "no type",
                       // "text without newline at close"
};

// The request a rule answers: its decoded members as JSON texts.
struct Request {
    std::string type;
    bool udp;
    int connection;
    std::map<std::string, std::string> members;  // name -> JSON text of the value
    // A member's string value ("" when absent or not a string).
    std::string Text(const std::string& name) const;
};

class GameServer {
public:
    struct Options {
        uint16_t udpPort = 0;  // 0: any, see UdpPort()
        uint16_t tcpPort = 0;
        // Milliseconds; the steady clock when empty.
        std::function<int64_t()> clock;
        // A server "tcp_ping" with "packetId" to every TCP connection this
        // often (0: never).
        int64_t tcpPingIntervalMs = 0;
    };

    GameServer() : GameServer(Options()) {}
    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1; false with the reason.
    bool Start(std::string* error = nullptr);
    void Stop();
    uint16_t UdpPort() const { return m_udpPort; }
    uint16_t TcpPort() const { return m_tcpPort; }
    const std::string& BootId() const { return m_bootId; }

    // Accepts, reads, answers and writes what is due; never blocks.
    void Pump();
    // Waits, at most the bound, until a socket of the server has input
    // (a bounded wait for loopback delivery, not a clock: the answer does not
    // depend on how long it took).
    bool WaitReadable(int milliseconds = 2000);
    // Threaded mode: pumps until StopThread (waits up to 10 ms for input).
    void StartThread();
    void StopThread();

    // --- Scenario ---
    // Answers a type with these messages: JSON templates whose "{{name}}"
    // places take the request member's JSON text (or the server's
    // "server_boot_id", "server_time", "next_id"); no replies: silence for
    // that type. Replaces the built-in answer.
    void SetRule(const std::string& type, std::vector<std::string> replies);
    // The same with code.
    using Handler = std::function<std::vector<std::string>(const Request&)>;
    void SetHandler(const std::string& type, Handler handler);
    void AddAccount(const std::string& username, const std::string& password);
    // The save stored for an account ("" when none).
    std::string StoredSave(const std::string& accountId) const;

    // --- Records ---
    std::vector<Record> Records() const;
    // What the client sent of a type.
    std::vector<Record> Received(const std::string& type) const;
    std::vector<Fault> Faults() const;
    // "packet_ack" ids the client sent.
    std::vector<std::string> Acks() const;

    // --- Faults on demand ---
    // Sends raw bytes on TCP connection n (1 = first accepted), cut into
    // `pieces` writes on successive pumps.
    void SendTcpRaw(int connection, const std::string& bytes, int pieces = 1);
    // One message (a "\n" is added) to TCP connection n.
    void SendTcp(int connection, const std::string& json);
    // A datagram to the last UDP peer, from the server's port or from a
    // socket of another port.
    void SendUdpRaw(const std::string& bytes, bool fromOtherPort = false);
    // A reply in parts: "chunk_id", "base_type", "chunk_total", "chunk_index",
    // "data_part", in the order `order` gives (indexes into the parts; an
    // index twice duplicates a part, a missing one drops it).
    void SendTcpChunks(int connection, const std::string& json, size_t partSize, const std::vector<int>& order);
    // Silence: UDP or TCP requests unanswered until the clock reaches the
    // given time; accepted TCP connections never read.
    void SilenceUdpUntil(int64_t time) { m_udpSilentUntil = time; }
    void SilenceTcpUntil(int64_t time) { m_tcpSilentUntil = time; }
    void NeverAnswerTcp(bool on) { m_tcpNeverRead = on; }
    // New connections are refused (the listener closes) or reset on accept.
    void RefuseTcp(bool on);
    void ResetOnAccept(bool on) { m_resetOnAccept = on; }
    // Resets every open TCP connection.
    void ResetConnections();
    // Connections closed, state dropped (accounts and saves kept unless
    // asked), a new server_boot_id, the same ports.
    void Restart(bool keepAccounts = true);
    int OpenConnections() const;

private:
    struct Connection;
    int64_t Now() const;
    void Accept();
    void ReadUdp();
    void ReadTcp(Connection& c);
    void Handle(const std::string& raw, bool udp, Connection* c, const std::string& peer, const void* from,
                unsigned fromLength);
    std::vector<std::string> Answer(const Request& request, Connection* c);
    std::string Fill(const std::string& text, const Request& request);
    void WriteDue();
    void Record_(bool fromClient, bool udp, int connection, const std::string& peer, const std::string& raw);
    void CloseConnection(Connection& c, bool reset);
    bool OpenListener();
    void NewBootId();

    Options m_options;
    int m_udp = -1;
    int m_listener = -1;
    uint16_t m_udpPort = 0;
    uint16_t m_tcpPort = 0;
    std::string m_bootId;
    int m_bootCount = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_nextConnection = 1;
    int64_t m_nextId = 1;
    int64_t m_nextPacket = 1;
    int64_t m_nextPing = 0;
    int64_t m_udpSilentUntil = 0;
    int64_t m_tcpSilentUntil = 0;
    bool m_tcpNeverRead = false;
    bool m_refuse = false;
    bool m_resetOnAccept = false;
    // The last UDP peer's address.
    std::vector<uint8_t> m_lastPeer;
    std::map<std::string, std::vector<std::string>> m_rules;
    std::map<std::string, Handler> m_handlers;
    struct Account {
        std::string password;
        std::string id;
    };
    std::map<std::string, Account> m_accounts;  // by username
    std::map<std::string, std::string> m_saves;  // by account id
    mutable std::recursive_mutex m_lock;
    std::vector<Record> m_records;
    std::vector<Fault> m_faults;
    std::thread m_thread;
    bool m_threadRun = false;
};

}  // namespace fake_server
