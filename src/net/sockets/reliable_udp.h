// Reliable datagrams: on a UDP socket in reliable mode, framed sends carry a
// 12-byte header {CRC-32 of the rest, type, sequence number} and received
// datagrams must carry it too.
//
// Only the datagram format is in place so far: sends get the header with the
// next sequence number, receives check the CRC and strip the header.
// Acknowledgements, resends and the dropping of duplicates come with the
// reliable-delivery work; until then Rely_ProcessTimers has nothing to do.
#pragma once

#include <cstdint>

class kvSocket;
struct NetPacket;

constexpr int32_t kRelyHeaderSize = 12;
constexpr uint8_t RELY_TYPE_PLAIN = 0;
constexpr uint8_t RELY_TYPE_RELIABLE = 1;
constexpr uint8_t RELY_TYPE_ACK = 2;

// Sends the payload as a reliable datagram: the payload bytes sent, -4 when
// no payload went out, or the negative code of the send.
int32_t Rely_Send(kvSocket* socket, const char* address, int32_t port, const void* data, int32_t n);
// The payload of a received datagram; false (after a console line for a bad
// CRC or an unknown type) when there is none to deliver.
bool Rely_Receive(kvSocket* socket, const uint8_t* datagram, int32_t length, const char* address, int32_t port,
                  NetPacket* payload);
// The acknowledgement flush and resend timers of a step.
void Rely_ProcessTimers();
