#include "game_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace fake_server {

namespace {

constexpr size_t kDatagramLimit = 4096;

bool NonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK) == 0; }

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

std::string PeerText(const sockaddr_in& a)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// A JSON text of a string value.
std::string Quoted(const std::string& text)
{
    json_object* s = json_object_new_string_len(text.c_str(), static_cast<int>(text.size()));
    std::string out = json_object_to_json_string_ext(s, JSON_C_TO_STRING_PLAIN);
    json_object_put(s);
    return out;
}

// The object, or null for text that is not one JSON object.
json_object* ParseObject(const std::string& raw)
{
    json_tokener* tokener = json_tokener_new();
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    json_object* value = json_tokener_parse_ex(tokener, raw.c_str(), static_cast<int>(raw.size()));
    const bool whole = json_tokener_get_error(tokener) == json_tokener_success &&
                       json_tokener_get_parse_end(tokener) == raw.size();
    json_tokener_free(tokener);
    if (value != nullptr && (!whole || !json_object_is_type(value, json_type_object))) {
        json_object_put(value);
        return nullptr;
    }
    return value;
}

}  // namespace

std::string Request::Text(const std::string& name) const
{
    auto it = members.find(name);
    if (it == members.end()) return "";
    json_object* value = json_tokener_parse(it->second.c_str());
    std::string text = value != nullptr && json_object_is_type(value, json_type_string) ? json_object_get_string(value)
                                                                                         : "";
    json_object_put(value);
    return text;
}

struct GameServer::Connection {
    int number = 0;
    int fd = -1;
    std::string peer;
    std::string in;
    // Writes due, one per pump.
    std::vector<std::string> out;
    std::string accountId;
};

GameServer::GameServer(Options options) : m_options(std::move(options)) { NewBootId(); }

GameServer::~GameServer()
{
    StopThread();
    Stop();
}

int64_t GameServer::Now() const
{
    if (m_options.clock) return m_options.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GameServer::NewBootId()
{
    ++m_bootCount;
    m_bootId = "boot-" + std::to_string(m_bootCount);
}

bool GameServer::OpenListener()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) return false;
    int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(m_tcpPort);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listener, 16) != 0 ||
        !NonBlocking(m_listener)) {
        close(m_listener);
        m_listener = -1;
        return false;
    }
    m_tcpPort = BoundPort(m_listener);
    return true;
}

bool GameServer::Start(std::string* error)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(m_options.udpPort);
    if (m_udp < 0 || bind(m_udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !NonBlocking(m_udp)) {
        if (error) *error = std::string("udp: ") + std::strerror(errno);
        Stop();
        return false;
    }
    m_udpPort = BoundPort(m_udp);
    m_tcpPort = m_options.tcpPort;
    if (!OpenListener()) {
        if (error) *error = std::string("tcp: ") + std::strerror(errno);
        Stop();
        return false;
    }
    m_nextPing = Now() + m_options.tcpPingIntervalMs;
    return true;
}

void GameServer::Stop()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& c : m_connections) CloseConnection(*c, false);
    m_connections.clear();
    if (m_listener >= 0) close(m_listener);
    if (m_udp >= 0) close(m_udp);
    m_listener = m_udp = -1;
}

void GameServer::CloseConnection(Connection& c, bool reset)
{
    if (c.fd < 0) return;
    if (reset) {
        linger l{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(c.fd);
    c.fd = -1;
}

void GameServer::RefuseTcp(bool on)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_refuse = on;
    if (on && m_listener >= 0) {
        close(m_listener);
        m_listener = -1;
    } else if (!on && m_listener < 0 && m_udp >= 0) {
        OpenListener();
    }
}

void GameServer::ResetConnections()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& c : m_connections) CloseConnection(*c, true);
}

void GameServer::Restart(bool keepAccounts)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& c : m_connections) CloseConnection(*c, false);
    m_connections.clear();
    if (!keepAccounts) {
        m_accounts.clear();
        m_saves.clear();
    }
    m_nextId = 1;
    m_lastPeer.clear();
    m_udpSilentUntil = m_tcpSilentUntil = 0;
    m_tcpNeverRead = false;
    NewBootId();
}

int GameServer::OpenConnections() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return static_cast<int>(std::count_if(m_connections.begin(), m_connections.end(),
                                          [](const auto& c) { return c->fd >= 0; }));
}

void GameServer::Pump()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_udp < 0) return;
    Accept();
    ReadUdp();
    for (size_t i = 0; i < m_connections.size(); ++i)
        if (m_connections[i]->fd >= 0 && !m_tcpNeverRead) ReadTcp(*m_connections[i]);
    if (m_options.tcpPingIntervalMs > 0 && Now() >= m_nextPing) {
        m_nextPing = Now() + m_options.tcpPingIntervalMs;
        for (auto& c : m_connections)
            if (c->fd >= 0)
                SendTcp(c->number,
                        "{\"type\":\"tcp_ping\",\"packetId\":\"s" + std::to_string(m_nextPacket++) + "\"}");
    }
    WriteDue();
}

bool GameServer::WaitReadable(int milliseconds)
{
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_udp >= 0) fds.push_back({m_udp, POLLIN, 0});
        if (m_listener >= 0) fds.push_back({m_listener, POLLIN, 0});
        for (auto& c : m_connections)
            if (c->fd >= 0) fds.push_back({c->fd, POLLIN, 0});
    }
    return poll(fds.data(), fds.size(), milliseconds) > 0;
}

void GameServer::Accept()
{
    while (m_listener >= 0) {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        const int fd = accept(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
        if (fd < 0) return;
        auto c = std::make_unique<Connection>();
        c->number = m_nextConnection++;
        c->fd = fd;
        c->peer = PeerText(a);
        NonBlocking(fd);
        if (m_resetOnAccept) CloseConnection(*c, true);
        m_connections.push_back(std::move(c));
    }
}

void GameServer::ReadUdp()
{
    std::vector<char> buffer(65536);
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(m_udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return;
        const std::string raw(buffer.data(), static_cast<size_t>(n));
        m_lastPeer.assign(reinterpret_cast<uint8_t*>(&from), reinterpret_cast<uint8_t*>(&from) + length);
        Handle(raw, true, nullptr, PeerText(from), &from, length);
    }
}

void GameServer::ReadTcp(Connection& c)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            for (size_t end = c.in.find('\n'); end != std::string::npos; end = c.in.find('\n')) {
                const std::string line = c.in.substr(0, end);
                c.in.erase(0, end + 1);
                Handle(line, false, &c, c.peer, nullptr, 0);
                if (c.fd < 0) return;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Closed or reset by the client.
        if (!c.in.empty()) m_faults.push_back(Fault{Now(), c.number, "text without newline at close"});
        c.in.clear();
        CloseConnection(c, false);
        return;
    }
}

void GameServer::Record_(bool fromClient, bool udp, int connection, const std::string& peer, const std::string& raw)
{
    Record r{Now(), fromClient, udp, connection, peer, raw, "", ""};
    if (json_object* value = ParseObject(raw)) {
        json_object* type = nullptr;
        if (json_object_object_get_ex(value, "type", &type) && json_object_is_type(type, json_type_string))
            r.type = json_object_get_string(type);
        r.json = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
        json_object_put(value);
    }
    m_records.push_back(std::move(r));
}

void GameServer::Handle(const std::string& raw, bool udp, Connection* c, const std::string& peer, const void* from,
                        unsigned fromLength)
{
    const int number = c != nullptr ? c->number : 0;
    Record_(true, udp, number, peer, raw);
    if (udp && raw.size() > kDatagramLimit) m_faults.push_back(Fault{Now(), 0, "datagram over 4096 characters"});
    json_object* value = ParseObject(raw);
    if (value == nullptr) {
        m_faults.push_back(Fault{Now(), number, "not JSON"});
        return;
    }
    Request request;
    request.udp = udp;
    request.connection = number;
    json_object_object_foreach(value, key, member)
    {
        request.members[key] = json_object_to_json_string_ext(member, JSON_C_TO_STRING_PLAIN);
    }
    json_object_put(value);
    request.type = request.Text("type");
    if (request.type.empty()) {
        m_faults.push_back(Fault{Now(), number, "no type"});
        return;
    }
    if (udp ? Now() < m_udpSilentUntil : Now() < m_tcpSilentUntil) return;
    for (const std::string& reply : Answer(request, c)) {
        if (udp) {
            sendto(m_udp, reply.data(), reply.size(), 0, static_cast<const sockaddr*>(from), fromLength);
            Record_(false, true, 0, peer, reply);
        } else {
            SendTcp(number, reply);
        }
    }
}

std::string GameServer::Fill(const std::string& text, const Request& request)
{
    std::string out;
    size_t at = 0;
    for (size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", at)) {
        const size_t close = text.find("}}", open);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        const std::string name = text.substr(open + 2, close - open - 2);
        auto member = request.members.find(name);
        if (member != request.members.end()) out += member->second;
        else if (name == "server_boot_id") out += Quoted(m_bootId);
        else if (name == "server_time") out += std::to_string(Now());
        else if (name == "next_id") out += std::to_string(m_nextId++);
        else out += "null";
        at = close + 2;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::vector<std::string> GameServer::Answer(const Request& request, Connection* c)
{
    if (auto rule = m_rules.find(request.type); rule != m_rules.end()) {
        std::vector<std::string> replies;
        for (const std::string& reply : rule->second) replies.push_back(Fill(reply, request));
        return replies;
    }
    if (auto handler = m_handlers.find(request.type); handler != m_handlers.end()) return handler->second(request);

    const std::string& type = request.type;
    const std::string boot = Quoted(m_bootId);
    if (type == "check_ping")
        return {"{\"type\":\"check_pong\",\"server_boot_id\":" + boot +
                ",\"maintenance_active\":false,\"trade_enabled\":true,\"market_enabled\":true,\"server_time\":" +
                std::to_string(Now()) + "}"};
    if (type == "login_bootstrap")
        return {"{\"type\":\"id\",\"id\":" + std::to_string(m_nextId++) + ",\"server_boot_id\":" + boot + "}"};
    if (type == "ping") return {"{\"type\":\"pong\",\"server_time\":" + std::to_string(Now()) + "}"};
    if (type == "packet_ack") return {};
    if (type == "register") {
        const std::string account = c != nullptr ? c->accountId : "";
        return {"{\"type\":\"pre_registered\"}",
                "{\"type\":\"registered\",\"id\":" + std::to_string(m_nextId++) + ",\"server_boot_id\":" + boot +
                    ",\"account_id\":" + Quoted(account) + ",\"logged_in\":" + (account.empty() ? "false" : "true") +
                    "}"};
    }
    if (type == "account_login" || type == "account_register") {
        const std::string username = request.Text("username");
        const std::string password = request.Text("password");
        auto error = [&](const char* reason) {
            return std::vector<std::string>{std::string("{\"type\":\"account_auth_error\",\"reason\":\"") + reason +
                                            "\"}"};
        };
        auto found = m_accounts.find(username);
        if (type == "account_login") {
            if (found == m_accounts.end()) return error("unknown_user");
            if (found->second.password != password) return error("wrong_password");
        } else {
            if (username.empty()) return error("invalid_username");
            if (found != m_accounts.end()) return error("username_taken");
            AddAccount(username, password);
            found = m_accounts.find(username);
        }
        if (c != nullptr) c->accountId = found->second.id;
        return {"{\"type\":\"account_auth_ok\",\"account_id\":" + Quoted(found->second.id) +
                ",\"username\":" + Quoted(username) + "}"};
    }
    // Saves belong to the connection's signed-in account, or to the
    // "account_id" the request names.
    std::string account = request.Text("account_id");
    if (account.empty() && c != nullptr) account = c->accountId;
    if (type == "authoritative_save_request") {
        auto save = m_saves.find(account);
        if (save == m_saves.end())
            return {"{\"type\":\"authoritative_save_missing\",\"account_id\":" + Quoted(account) + "}"};
        return {"{\"type\":\"authoritative_save_payload\",\"account_id\":" + Quoted(account) +
                ",\"save\":" + save->second + "}"};
    }
    if (type == "authoritative_save_sync" || type == "save_shadow_sync") {
        auto save = request.members.find("save");
        if (type == "authoritative_save_sync" && save != request.members.end()) m_saves[account] = save->second;
        const std::string ack = type == "authoritative_save_sync" ? "authoritative_save_sync_ack" : "save_shadow_ack";
        return {"{\"type\":\"" + ack + "\",\"account_id\":" + Quoted(account) + "}"};
    }
    return {};
}

void GameServer::SendTcp(int connection, const std::string& json) { SendTcpRaw(connection, json + "\n", 1); }

void GameServer::SendTcpRaw(int connection, const std::string& bytes, int pieces)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& c : m_connections) {
        if (c->number != connection) continue;
        pieces = std::max(1, std::min(pieces, static_cast<int>(bytes.size())));
        const size_t size = bytes.size() / static_cast<size_t>(pieces);
        for (int k = 0; k < pieces; ++k) {
            const size_t from = size * static_cast<size_t>(k);
            c->out.push_back(k + 1 == pieces ? bytes.substr(from) : bytes.substr(from, size));
        }
        // Recorded whole, line by line, as the client will read it.
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            Record_(false, false, connection, c->peer, bytes.substr(at, end - at));
            at = end + 1;
        }
    }
}

void GameServer::SendTcpChunks(int connection, const std::string& json, size_t partSize, const std::vector<int>& order)
{
    json_object* whole = ParseObject(json);
    std::string baseType;
    if (whole != nullptr) {
        json_object* type = nullptr;
        if (json_object_object_get_ex(whole, "type", &type)) baseType = json_object_get_string(type);
        json_object_put(whole);
    }
    partSize = std::max<size_t>(1, partSize);
    const size_t total = (json.size() + partSize - 1) / partSize;
    const std::string id = "c" + std::to_string(m_nextPacket++);
    std::string bytes;
    for (int index : order) {
        if (index < 0 || static_cast<size_t>(index) >= total) continue;
        bytes += "{\"type\":\"chunk\",\"chunk_id\":" + Quoted(id) + ",\"base_type\":" + Quoted(baseType) +
                 ",\"chunk_total\":" + std::to_string(total) + ",\"chunk_index\":" + std::to_string(index) +
                 ",\"data_part\":" + Quoted(json.substr(static_cast<size_t>(index) * partSize, partSize)) + "}\n";
    }
    SendTcpRaw(connection, bytes, 1);
}

void GameServer::SendUdpRaw(const std::string& bytes, bool fromOtherPort)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_lastPeer.empty() || m_udp < 0) return;
    int fd = m_udp;
    if (fromOtherPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (fd >= 0) close(fd);
            return;
        }
    }
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(m_lastPeer.data()),
           static_cast<socklen_t>(m_lastPeer.size()));
    Record_(false, true, 0, fromOtherPort ? "other port" : "server", bytes);
    if (fromOtherPort) close(fd);
}

void GameServer::WriteDue()
{
    for (auto& c : m_connections) {
        if (c->fd < 0 || c->out.empty()) continue;
        const std::string& piece = c->out.front();
        size_t sent = 0;
        while (sent < piece.size()) {
            const ssize_t n = send(c->fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The client's buffer is full: the rest waits for the next pump.
                c->out.front().erase(0, sent);
                return;
            }
            CloseConnection(*c, false);
            break;
        }
        if (!c->out.empty()) c->out.erase(c->out.begin());
    }
}

void GameServer::SetRule(const std::string& type, std::vector<std::string> replies)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_rules[type] = std::move(replies);
}

void GameServer::SetHandler(const std::string& type, Handler handler)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_handlers[type] = std::move(handler);
}

void GameServer::AddAccount(const std::string& username, const std::string& password)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_accounts[username] = Account{password, "acc" + std::to_string(m_accounts.size() + 1)};
}

std::string GameServer::StoredSave(const std::string& accountId) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_saves.find(accountId);
    return it != m_saves.end() ? it->second : "";
}

std::vector<Record> GameServer::Records() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_records;
}

std::vector<Record> GameServer::Received(const std::string& type) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::vector<Record> out;
    for (const Record& r : m_records)
        if (r.fromClient && r.type == type) out.push_back(r);
    return out;
}

std::vector<Fault> GameServer::Faults() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_faults;
}

std::vector<std::string> GameServer::Acks() const
{
    std::vector<std::string> ids;
    for (const Record& r : Received("packet_ack")) {
        json_object* value = ParseObject(r.raw);
        json_object* id = nullptr;
        if (value != nullptr && json_object_object_get_ex(value, "packetId", &id)) ids.push_back(json_object_get_string(id));
        json_object_put(value);
    }
    return ids;
}

void GameServer::StartThread()
{
    m_threadRun = true;
    m_thread = std::thread([this] {
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> hold(m_lock);
                if (!m_threadRun) return;
            }
            WaitReadable(10);
            Pump();
        }
    });
}

void GameServer::StopThread()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_threadRun = false;
    }
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace fake_server
