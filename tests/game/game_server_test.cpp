// The scripted game server against the engine's own sockets: what the client
// sends is recorded, and the answers arrive as the client's network events.
// The server is pumped between the client's steps, so every order is fixed;
// the only waits are bounded waits for loopback delivery.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <memory>
#include <string>
#include <vector>

#include "game_server.h"
#include "net/net_test_support.h"

namespace {

using brennik::test::FiredEvent;
using brennik::test::NetTest;
using brennik::test::Value;
using fake_server::GameServer;

int64_t s_now = 0;

std::string Member(const std::string& json, const char* key)
{
    json_object* value = json_tokener_parse(json.c_str());
    json_object* member = nullptr;
    std::string text = "<none>";
    if (value != nullptr && json_object_object_get_ex(value, key, &member))
        text = json_object_is_type(member, json_type_string) ? json_object_get_string(member)
                                                              : json_object_to_json_string(member);
    json_object_put(value);
    return text;
}

class GameServerTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        s_now = 1000;
        GameServer::Options options;
        options.clock = [] { return s_now; };
        m_server = std::make_unique<GameServer>(options);
        std::string error;
        ASSERT_TRUE(m_server->Start(&error)) << error;
    }
    void TearDown() override
    {
        m_server.reset();
        NetTest::TearDown();
    }

    int32_t CreateSocket(int kind) { return static_cast<int32_t>(CallReal("network_create_socket", {Real(kind)})); }
    static Value Real(double d) { return Value::Real(d); }
    static Value Text(const char* text) { return Value::String(text); }

    int32_t Udp() { return CreateSocket(eSocketType_udp); }
    // A TCP socket connected to the server, accepted by a pump.
    int32_t Tcp()
    {
        const int32_t s = CreateSocket(eSocketType_tcp);
        EXPECT_EQ(CallReal("network_connect_raw", {Real(s), Text("127.0.0.1"), Real(m_server->TcpPort())}), 0);
        EXPECT_TRUE(m_server->WaitReadable());
        m_server->Pump();
        return s;
    }
    void SendUdp(int32_t s, const std::string& text)
    {
        EXPECT_EQ(CallReal("network_send_udp_raw", {Real(s), Text("127.0.0.1"), Real(m_server->UdpPort()),
                                                    BufferWith(text), Real(static_cast<double>(text.size()))}),
                  static_cast<double>(text.size()));
    }
    void SendTcp(int32_t s, const std::string& text)
    {
        EXPECT_EQ(CallReal("network_send_raw", {Real(s), BufferWith(text), Real(static_cast<double>(text.size()))}),
                  static_cast<double>(text.size()));
    }
    // The server takes what arrived and answers; the client's step fires.
    std::vector<FiredEvent> Exchange(int32_t s)
    {
        EXPECT_TRUE(m_server->WaitReadable());
        m_server->Pump();
        EXPECT_TRUE(brennik::test::WaitReadable(HandleOf(s)));
        return Step();
    }
    // The JSON lines of the events' bytes.
    static std::vector<std::string> Lines(const std::vector<FiredEvent>& events)
    {
        std::string all;
        for (const FiredEvent& e : events) all += e.bytes;
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(all.substr(at, end - at));
        return lines;
    }

    std::unique_ptr<GameServer> m_server;
};

TEST_F(GameServerTest, CheckPingIsRecordedAndItsPongArrivesFromTheServersPort)
{
    const int32_t s = Udp();
    SendUdp(s, "{\"type\":\"check_ping\"}");
    std::vector<FiredEvent> fired = Exchange(s);

    ASSERT_EQ(m_server->Received("check_ping").size(), 1u);
    EXPECT_EQ(m_server->Received("check_ping")[0].time, 1000);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].eventNumber, 68);
    EXPECT_EQ(fired[0].type, 3);
    EXPECT_EQ(fired[0].ip, "127.0.0.1");
    EXPECT_EQ(fired[0].port, m_server->UdpPort());
    EXPECT_EQ(Member(fired[0].bytes, "type"), "check_pong");
    EXPECT_EQ(Member(fired[0].bytes, "server_boot_id"), m_server->BootId());
    EXPECT_EQ(Member(fired[0].bytes, "server_time"), "1000") << "the server's time is the test's clock";
    EXPECT_EQ(Member(fired[0].bytes, "maintenance_active"), "false");
    EXPECT_TRUE(m_server->Faults().empty());
}

TEST_F(GameServerTest, ALineInPiecesAndABurstOfLinesArriveAsWritten)
{
    const int32_t s = Tcp();
    ASSERT_EQ(m_server->OpenConnections(), 1);
    const std::string line = "{\"type\":\"tcp_ping\",\"packetId\":\"p1\"}\n";
    m_server->SendTcpRaw(1, line, 3);
    std::string joined;
    for (int piece = 0; piece < 3; ++piece) {
        m_server->Pump();
        ASSERT_TRUE(brennik::test::WaitReadable(HandleOf(s)));
        std::vector<FiredEvent> fired = Step();
        ASSERT_EQ(fired.size(), 1u) << "piece " << piece;
        EXPECT_EQ(fired[0].type, 3);
        joined += fired[0].bytes;
    }
    EXPECT_EQ(joined, line);

    std::string burst;
    for (int i = 0; i < 13; ++i) burst += "{\"type\":\"pong\",\"n\":" + std::to_string(i) + "}\n";
    m_server->SendTcpRaw(1, burst, 1);
    m_server->Pump();
    ASSERT_TRUE(brennik::test::WaitReadable(HandleOf(s)));
    std::vector<FiredEvent> fired = Step();
    ASSERT_EQ(fired.size(), 1u) << "13 lines in one write come in one read";
    EXPECT_EQ(Lines(fired).size(), 13u);
}

TEST_F(GameServerTest, SignInAnswersFromTheAccountsItHolds)
{
    m_server->AddAccount("ana", "secret");
    const int32_t s = Tcp();
    struct Case {
        const char* request;
        const char* type;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"type\":\"account_login\",\"username\":\"ana\",\"password\":\"secret\"}", "account_auth_ok", "<none>"},
        {"{\"type\":\"account_login\",\"username\":\"ana\",\"password\":\"wrong\"}", "account_auth_error",
         "wrong_password"},
        {"{\"type\":\"account_login\",\"username\":\"bob\",\"password\":\"x\"}", "account_auth_error",
         "unknown_user"},
        {"{\"type\":\"account_register\",\"username\":\"ana\",\"password\":\"x\"}", "account_auth_error",
         "username_taken"},
        {"{\"type\":\"account_register\",\"username\":\"bob\",\"password\":\"x\"}", "account_auth_ok", "<none>"},
        {"{\"type\":\"account_login\",\"username\":\"bob\",\"password\":\"x\"}", "account_auth_ok", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        SendTcp(s, std::string(c.request) + "\n");
        std::vector<std::string> lines = Lines(Exchange(s));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Member(lines[0], "type"), c.type);
        EXPECT_EQ(Member(lines[0], "reason"), c.reason);
    }
}

TEST_F(GameServerTest, ASyncedSaveIsWhatTheNextRequestReturnsAcrossReconnects)
{
    m_server->AddAccount("ana", "secret");
    int32_t s = Tcp();
    SendTcp(s, "{\"type\":\"account_login\",\"username\":\"ana\",\"password\":\"secret\"}\n");
    ASSERT_EQ(Member(Lines(Exchange(s))[0], "type"), "account_auth_ok");
    SendTcp(s, "{\"type\":\"authoritative_save_request\"}\n");
    EXPECT_EQ(Member(Lines(Exchange(s))[0], "type"), "authoritative_save_missing");
    SendTcp(s, "{\"type\":\"authoritative_save_sync\",\"save\":{\"lvl\":7}}\n");
    EXPECT_EQ(Member(Lines(Exchange(s))[0], "type"), "authoritative_save_sync_ack");

    Call("network_destroy", {Real(s)});
    s = Tcp();
    SendTcp(s, "{\"type\":\"authoritative_save_request\",\"account_id\":\"acc1\"}\n");
    const std::vector<std::string> lines = Lines(Exchange(s));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Member(lines[0], "type"), "authoritative_save_payload");
    EXPECT_EQ(Member(lines[0], "save"), "{ \"lvl\": 7 }");
}

TEST_F(GameServerTest, ARestartClosesConnectionsAndBootsUnderANewId)
{
    const int32_t tcp = Tcp();
    (void)tcp;
    const int32_t udp = Udp();
    SendUdp(udp, "{\"type\":\"check_ping\"}");
    const std::string before = Member(Exchange(udp)[0].bytes, "server_boot_id");
    const uint16_t port = m_server->UdpPort();

    m_server->Restart();
    EXPECT_EQ(m_server->OpenConnections(), 0);
    EXPECT_EQ(m_server->UdpPort(), port);
    SendUdp(udp, "{\"type\":\"check_ping\"}");
    const std::string after = Member(Exchange(udp)[0].bytes, "server_boot_id");
    EXPECT_NE(after, before);
    EXPECT_EQ(after, m_server->BootId());
}

TEST_F(GameServerTest, RulesOverrideAnswersAndSilenceLastsUntilItsTime)
{
    m_server->SetRule("ping", {"{\"type\":\"pong\",\"echo\":{{t}},\"boot\":{{server_boot_id}}}"});
    const int32_t s = Udp();
    SendUdp(s, "{\"type\":\"ping\",\"t\":42}");
    std::vector<FiredEvent> fired = Exchange(s);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(Member(fired[0].bytes, "echo"), "42");
    EXPECT_EQ(Member(fired[0].bytes, "boot"), m_server->BootId());

    m_server->SilenceUdpUntil(2000);
    SendUdp(s, "{\"type\":\"check_ping\"}");
    ASSERT_TRUE(m_server->WaitReadable());
    m_server->Pump();
    EXPECT_EQ(m_server->Received("check_ping").size(), 1u) << "recorded though unanswered";
    s_now = 2000;
    SendUdp(s, "{\"type\":\"check_ping\"}");
    fired = Exchange(s);
    ASSERT_EQ(fired.size(), 1u) << "only the answer after the silence";
    EXPECT_EQ(Member(fired[0].bytes, "type"), "check_pong");
}

TEST_F(GameServerTest, TheClientsProtocolFaultsAreRecordedAndTheServerGoesOn)
{
    const int32_t udp = Udp();
    for (const std::string& datagram : {std::string("not json"), std::string("[1,2]"), std::string("{\"a\":1}"),
                                        std::string("{\"type\":\"x\",\"pad\":\"") + std::string(5000, 'x') + "\"}",
                                        std::string("{\"type\":\"\xff\"}")}) {
        SendUdp(udp, datagram);
        ASSERT_TRUE(m_server->WaitReadable());
        m_server->Pump();
    }
    const int32_t tcp = Tcp();
    SendTcp(tcp, "{\"type\":\"half\"");
    ASSERT_TRUE(m_server->WaitReadable());
    m_server->Pump();
    Call("network_destroy", {Real(tcp)});
    ASSERT_TRUE(m_server->WaitReadable());
    m_server->Pump();

    std::vector<std::string> faults;
    for (const fake_server::Fault& f : m_server->Faults()) faults.push_back(f.what);
    EXPECT_EQ(faults, (std::vector<std::string>{"not JSON", "not JSON", "no type", "datagram over 4096 characters",
                                                "not JSON", "text without newline at close"}));
    SendUdp(udp, "{\"type\":\"check_ping\"}");
    EXPECT_EQ(Exchange(udp).size(), 1u) << "the server still answers";
}

TEST_F(GameServerTest, ChunkedRepliesComeInTheOrderAsked)
{
    const int32_t s = Tcp();
    const std::string whole = "{\"type\":\"market_list\",\"items\":[1,2,3,4,5,6,7,8,9]}";
    m_server->SendTcpChunks(1, whole, 16, {2, 0, 0, 1});
    m_server->Pump();
    ASSERT_TRUE(brennik::test::WaitReadable(HandleOf(s)));
    const std::vector<std::string> lines = Lines(Step());
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> indexes;
    for (const std::string& line : lines) {
        EXPECT_EQ(Member(line, "base_type"), "market_list");
        EXPECT_EQ(Member(line, "chunk_total"), "4");
        indexes.push_back(Member(line, "chunk_index"));
    }
    EXPECT_EQ(indexes, (std::vector<std::string>{"2", "0", "0", "1"})) << "out of order, one twice, one missing";
}

TEST_F(GameServerTest, DatagramsFromAnotherPortAndRefusedConnectionsOnDemand)
{
    const int32_t udp = Udp();
    SendUdp(udp, "{\"type\":\"check_ping\"}");
    ASSERT_EQ(Exchange(udp).size(), 1u);
    m_server->SendUdpRaw("{\"type\":\"check_pong\"}", true);
    ASSERT_TRUE(brennik::test::WaitReadable(HandleOf(udp)));
    std::vector<FiredEvent> fired = Step();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].ip, "127.0.0.1");
    EXPECT_NE(fired[0].port, m_server->UdpPort()) << "a datagram the client must not take for the server's";

    m_server->RefuseTcp(true);
    const int32_t refused = CreateSocket(eSocketType_tcp);
    EXPECT_LT(CallReal("network_connect_raw", {Real(refused), Text("127.0.0.1"), Real(m_server->TcpPort())}), 0);
    m_server->RefuseTcp(false);
    const int32_t tcp = Tcp();
    (void)tcp;
    EXPECT_EQ(m_server->OpenConnections(), 1) << "the same port listens again";
}

}  // namespace
