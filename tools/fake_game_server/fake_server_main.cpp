// brennik-fake-server: the tests' scripted game server, run on its own for a
// local game. A test fixture: it answers the handshake, sign-in and save
// requests from memory and protects nothing.
//
//   brennik-fake-server [--udp PORT] [--tcp PORT] [--account USER:PASSWORD]...
//
// Ports default to 0 (any); the ports taken are printed. It runs until
// stdin closes or reads a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "game_server.h"

int main(int argc, char** argv)
{
    fake_server::GameServer::Options options;
    options.tcpPingIntervalMs = 5000;
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--udp") == 0) options.udpPort = static_cast<uint16_t>(std::atoi(value));
        else if (std::strcmp(argv[i], "--tcp") == 0) options.tcpPort = static_cast<uint16_t>(std::atoi(value));
        else if (std::strcmp(argv[i], "--account") == 0 && std::strchr(value, ':') != nullptr) {
            const std::string text = value;
            accounts.emplace_back(text.substr(0, text.find(':')), text.substr(text.find(':') + 1));
        } else {
            std::fprintf(stderr, "usage: %s [--udp PORT] [--tcp PORT] [--account USER:PASSWORD]...\n", argv[0]);
            return 2;
        }
        ++i;
    }
    fake_server::GameServer server(options);
    for (const auto& [user, password] : accounts) server.AddAccount(user, password);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    std::printf("fake game server (a test fixture) on 127.0.0.1: udp %u, tcp %u\n", server.UdpPort(),
                server.TcpPort());
    std::fflush(stdout);
    server.StartThread();
    std::string line;
    std::getline(std::cin, line);
    server.StopThread();
    server.Stop();
    return 0;
}
