#include "net/sockets/reliable_udp.h"

#include <cstring>
#include <vector>

#include "net/sockets/wire_protocol.h"
#include "runtime/console.h"
#include "runtime/crc32.h"

namespace {

// Shared by data and acknowledgement datagrams; 1 at start.
uint32_t s_sequence = 1;

uint32_t Checksum(const uint8_t* datagram, int32_t length)
{
    return CRC32_Bytes(datagram + 4, static_cast<size_t>(length - 4), 0xFFFFFFFFu);
}

}  // namespace

int32_t Rely_Send(kvSocket* socket, const char* address, int32_t port, const void* data, int32_t n)
{
    if (n < 0) return -1;
    std::vector<uint8_t> datagram(static_cast<size_t>(n) + kRelyHeaderSize, 0);
    datagram[4] = RELY_TYPE_RELIABLE;
    Wire_WriteWord(datagram.data() + 8, s_sequence++);
    if (n > 0) std::memcpy(datagram.data() + kRelyHeaderSize, data, static_cast<size_t>(n));
    Wire_WriteWord(datagram.data(), Checksum(datagram.data(), static_cast<int32_t>(datagram.size())));
    int32_t sent = Socket_BuildDatagram(socket, address, port, datagram.data(), static_cast<int32_t>(datagram.size()),
                                        false);
    if (sent < 0) return sent;
    return sent > kRelyHeaderSize ? sent - kRelyHeaderSize : -4;
}

bool Rely_Receive(kvSocket*, const uint8_t* datagram, int32_t length, const char* address, int32_t port,
                  NetPacket* payload)
{
    if (length < 8 || Wire_ReadWord(datagram) != Checksum(datagram, length)) {
        g_pMainConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return false;
    }
    switch (datagram[4]) {
    case RELY_TYPE_PLAIN:
        payload->data = datagram + 8;
        payload->length = length - 8;
        return true;
    case RELY_TYPE_RELIABLE:
        if (length < kRelyHeaderSize) break;
        payload->data = datagram + kRelyHeaderSize;
        payload->length = length - kRelyHeaderSize;
        return true;
    case RELY_TYPE_ACK: return false;
    default: break;
    }
    g_pMainConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
    return false;
}

void Rely_ProcessTimers() {}
