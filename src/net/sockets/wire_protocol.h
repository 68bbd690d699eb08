// The engine's own socket protocol, spoken between engine games and servers
// (network_connect, network_send_packet, network_send_udp) and by the
// debugger link: a greeting and a three-message handshake on stream sockets,
// a 12-byte frame header around every packet, a recognised debugger packet
// header, and the header of reliable datagrams. Raw sockets skip all of it.
//
// All words are 32-bit little-endian.
//
// Every read of a socket passes through UnpackBKS, which cuts the bytes into
// packets: whole frames are delivered once, a frame split across reads waits
// for its rest, oversize frames are skipped with a warning, and bytes that
// start with no known header are dropped with a warning. It never sizes a
// block from a length word: kept bytes are only the bytes that arrived.
#pragma once

#include <cstddef>
#include <cstdint>

class kvSocket;

// The greeting a server sends first: 17 printable characters and a zero.
constexpr size_t kGreetingSize = 18;
extern const uint8_t kGreeting[kGreetingSize];
// What a refused client receives before the server closes the connection.
constexpr char kRefusalText[] = "BK:BYE";

// Handshake reply (client to server): two words, 16, 0.
constexpr uint32_t kHandshakeReplyWord1 = 0x4B4E5242u;
constexpr uint32_t kHandshakeReplyWord2 = 0x31594C52u;
constexpr int32_t kHandshakeReplySize = 16;
// Handshake confirmation (server to client): two words, 12.
constexpr uint32_t kHandshakeConfirmWord1 = 0x4B4E5243u;
constexpr uint32_t kHandshakeConfirmWord2 = 0x4B4F5243u;
constexpr int32_t kHandshakeConfirmSize = 12;

// Frame header: 0xDEADC0DE, 12, payload length.
constexpr uint32_t kFrameMagic = 0xDEADC0DEu;
constexpr int32_t kFrameHeaderSize = 12;
// Debugger packet header: 0xBE11C0DE, 44, total length with the header.
constexpr uint32_t kDebugPacketMagic = 0xBE11C0DEu;
constexpr uint32_t kDebugPacketHeaderWord = 44;

uint32_t Wire_ReadWord(const uint8_t* bytes);
void Wire_WriteWord(uint8_t* bytes, uint32_t value);
// The frame header for a payload of n bytes.
void Wire_WriteFrameHeader(uint8_t header[kFrameHeaderSize], int32_t n);
// The 16-byte handshake reply and the 12-byte confirmation.
void Wire_WriteHandshakeReply(uint8_t reply[kHandshakeReplySize]);
void Wire_WriteHandshakeConfirmation(uint8_t confirmation[kHandshakeConfirmSize]);
// Whether the first three words of 16 bytes are a handshake reply (the
// fourth is not looked at).
bool Wire_IsHandshakeReply(const uint8_t* bytes, int32_t n);

// Sends header and payload with one send call: the bytes sent, or -1.
int64_t Socket_SendFramed(kvSocket* socket, const void* data, int32_t n);
// Builds the datagram (with the frame header when framed) and sends it to
// host:port: the datagram's length, or the negative code of the send.
int32_t Socket_BuildDatagram(kvSocket* socket, const char* host, int32_t port, const void* data, int32_t n,
                             bool framed);

// One step of the client side of the handshake: 0 failed, 1 still waiting,
// 2 completed.
constexpr int32_t HANDSHAKE_FAILED = 0;
constexpr int32_t HANDSHAKE_WAITING = 1;
constexpr int32_t HANDSHAKE_COMPLETED = 2;
int32_t ProcessBKSHandshake(kvSocket* socket);

// The bytes of one read still to cut.
struct UnpackRange {
    const uint8_t* begin;
    const uint8_t* end;
};
struct NetPacket {
    const uint8_t* data;
    int32_t length;
};
// The next packet of the range, advancing it; false when the read yields
// nothing more (what is left of an incomplete packet is then kept on the
// socket for the next read). The packet's bytes stay valid until the next
// call. Run it until it answers false; a datagram is cut once.
bool UnpackBKS(kvSocket* socket, UnpackRange* range, NetPacket* packet);

// Prints the bytes on the console in lines of 16: offset, hex, and the bytes
// as characters (letters and digits only, '.' for the rest).
void Console_HexDump(const void* data, int32_t n);
