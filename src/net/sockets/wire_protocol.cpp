#include "net/sockets/wire_protocol.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "net/sockets/kv_socket.h"
#include "net/sockets/socket_layer.h"
#include "net/sockets/socket_table.h"
#include "platform/system/clock.h"
#include "runtime/console.h"

const uint8_t kGreeting[kGreetingSize] = {'B', 'r', 'e', 'n', 'n', 'i', 'k', '-', 'N',
                                          'e', 't', '-', '1', '.', '0', '.', '0', 0};

uint32_t Wire_ReadWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void Wire_WriteWord(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

void Wire_WriteFrameHeader(uint8_t header[kFrameHeaderSize], int32_t n)
{
    Wire_WriteWord(header, kFrameMagic);
    Wire_WriteWord(header + 4, kFrameHeaderSize);
    Wire_WriteWord(header + 8, static_cast<uint32_t>(n));
}

void Wire_WriteHandshakeReply(uint8_t reply[kHandshakeReplySize])
{
    Wire_WriteWord(reply, kHandshakeReplyWord1);
    Wire_WriteWord(reply + 4, kHandshakeReplyWord2);
    Wire_WriteWord(reply + 8, kHandshakeReplySize);
    Wire_WriteWord(reply + 12, 0);
}

void Wire_WriteHandshakeConfirmation(uint8_t confirmation[kHandshakeConfirmSize])
{
    Wire_WriteWord(confirmation, kHandshakeConfirmWord1);
    Wire_WriteWord(confirmation + 4, kHandshakeConfirmWord2);
    Wire_WriteWord(confirmation + 8, kHandshakeConfirmSize);
}

bool Wire_IsHandshakeReply(const uint8_t* bytes, int32_t n)
{
    return n >= kHandshakeReplySize && Wire_ReadWord(bytes) == kHandshakeReplyWord1 &&
           Wire_ReadWord(bytes + 4) == kHandshakeReplyWord2 && Wire_ReadWord(bytes + 8) == kHandshakeReplySize;
}

void Console_HexDump(const void* data, int32_t n)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t offset = 0; offset < n; offset += 16) {
        int32_t count = n - offset < 16 ? n - offset : 16;
        char line[16 * 3 + 16 * 2 + 32];
        int length = std::snprintf(line, sizeof(line), "%08x :: ", static_cast<unsigned>(offset));
        for (int32_t i = 0; i < count; ++i)
            length += std::snprintf(line + length, sizeof(line) - length, " %02x", bytes[offset + i]);
        length += std::snprintf(line + length, sizeof(line) - length, "\t");
        for (int32_t i = 0; i < count; ++i) {
            int c = bytes[offset + i];
            length += std::snprintf(line + length, sizeof(line) - length, " %c", std::isalnum(c) ? c : '.');
        }
        g_pMainConsole->Output("%s\n", line);
    }
}

// --- Sending ---

int64_t Socket_SendFramed(kvSocket* socket, const void* data, int32_t n)
{
    if (n < 0 || n > 0x7FFFFFFF - kFrameHeaderSize) return -1;
    if (g_network_debug) {
        g_pMainConsole->Output("WRI : ");
        Console_HexDump(data, n);
    }
    size_t total = static_cast<size_t>(n) + kFrameHeaderSize;
    socket->m_sendBlock.Reserve(total);
    uint8_t* block = socket->m_sendBlock.Data();
    Wire_WriteFrameHeader(block, n);
    if (n > 0) std::memcpy(block + kFrameHeaderSize, data, static_cast<size_t>(n));
    return Socket_Send(socket, block, static_cast<int32_t>(total));
}

int32_t Socket_BuildDatagram(kvSocket* socket, const char* host, int32_t port, const void* data, int32_t n,
                             bool framed)
{
    if (n < 0) return -1;
    int32_t header = framed ? kFrameHeaderSize : 0;
    if (static_cast<int64_t>(n) + header > 0x7FFFFFFF) return -1;
    int32_t total = n + header;
    socket->m_sendBlock.Reserve(static_cast<size_t>(total) + 1);
    uint8_t* block = socket->m_sendBlock.Data();
    if (framed) Wire_WriteFrameHeader(block, n);
    if (n > 0) std::memcpy(block + header, data, static_cast<size_t>(n));
    int32_t result = Socket_SendTo(socket, host, port, block, total);
    return result == 0 ? total : result;
}

// --- The client side of the handshake ---

namespace {

// A handshake step whose bytes have not all arrived: still waiting, or
// failed once the step has taken longer than the connect time-out.
int32_t StepPending(kvSocket* socket, int step)
{
    int64_t now = Timing_GetMicroseconds();
    if ((now - socket->m_stepStartTime) / 1000 <= g_network_connect_timeout) return HANDSHAKE_WAITING;
    g_pMainConsole->Output("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", socket->m_index, step,
                           static_cast<long long>(socket->m_stepStartTime), static_cast<long long>(now));
    return HANDSHAKE_FAILED;
}

int32_t StepMismatch(kvSocket* socket, int step)
{
    g_pMainConsole->Output("Socket(%d): Handshake step %d failed (format mismatch).\n", socket->m_index, step);
    return HANDSHAKE_FAILED;
}

// Reads exactly n bytes once they are all there: 1 read, 0 not all there yet,
// -1 a short read (also when the peer closed before sending them all, so that
// a waiting connect does not wait for bytes that cannot come).
int ReadExactly(kvSocket* socket, uint8_t* out, int32_t n)
{
    if (Socket_BytesAvailable(socket) < n) {
        bool closed = socket->m_handle != kInvalidSocketHandle && PlatformSocket_PeerClosed(socket->m_handle);
        return closed && Socket_BytesAvailable(socket) < n ? -1 : 0;
    }
    return Socket_Recv(socket, out, n) == n ? 1 : -1;
}

int32_t AwaitGreeting(kvSocket* socket)
{
    uint8_t greeting[kGreetingSize];
    int read = ReadExactly(socket, greeting, kGreetingSize);
    if (read == 0) return StepPending(socket, 1);
    if (read < 0 || std::memcmp(greeting, kGreeting, kGreetingSize) != 0) return StepMismatch(socket, 1);
    uint8_t reply[kHandshakeReplySize];
    Wire_WriteHandshakeReply(reply);
    Socket_Send(socket, reply, kHandshakeReplySize);
    g_pMainConsole->Output("Socket(%d): Handshake step 1 completed.\n", socket->m_index);
    socket->m_stepStartTime = Timing_GetMicroseconds();
    socket->m_handshakeStep = HANDSHAKE_STEP_AWAITING_CONFIRMATION;
    return HANDSHAKE_WAITING;
}

int32_t AwaitConfirmation(kvSocket* socket)
{
    uint8_t confirmation[kHandshakeConfirmSize];
    int read = ReadExactly(socket, confirmation, kHandshakeConfirmSize);
    if (read == 0) return StepPending(socket, 2);
    if (read < 0) return StepMismatch(socket, 2);
    uint32_t first = Wire_ReadWord(confirmation);
    uint32_t second = Wire_ReadWord(confirmation + 4);
    uint32_t size = Wire_ReadWord(confirmation + 8);
    if (first == kHandshakeConfirmWord1 && second == kHandshakeConfirmWord2 && size == kHandshakeConfirmSize) {
        g_pMainConsole->Output("ProcessBKSHandshakeData2 returning true %d\n", socket->m_index);
        g_pMainConsole->Output("Socket(%d): Handshake completed.\n", socket->m_index);
        return HANDSHAKE_COMPLETED;
    }
    g_pMainConsole->Output("ProcessBKSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int>(first),
                           static_cast<int>(second), static_cast<int>(size));
    return StepMismatch(socket, 2);
}

}  // namespace

int32_t ProcessBKSHandshake(kvSocket* socket)
{
    switch (socket->m_handshakeStep) {
    case HANDSHAKE_STEP_NOT_STARTED:
        socket->m_stepStartTime = Timing_GetMicroseconds();
        if (!socket->m_handshakeRequested) {
            g_pMainConsole->Output("ProcessBKSHandshake shouldn't happen %d\n", socket->m_index);
            return HANDSHAKE_COMPLETED;
        }
        g_pMainConsole->Output("Starting BKS handshake for socket(%d) at t=%lld\n", socket->m_index,
                               static_cast<long long>(socket->m_stepStartTime));
        socket->m_handshakeStep = HANDSHAKE_STEP_AWAITING_GREETING;
        return HANDSHAKE_WAITING;
    case HANDSHAKE_STEP_AWAITING_GREETING: return AwaitGreeting(socket);
    case HANDSHAKE_STEP_AWAITING_CONFIRMATION: return AwaitConfirmation(socket);
    default: return HANDSHAKE_FAILED;
    }
}

// --- Cutting received bytes into packets ---

namespace {

void Yield(UnpackRange* range, NetPacket* packet, const uint8_t* data, int64_t length, int64_t consumed)
{
    packet->data = data;
    packet->length = static_cast<int32_t>(length);
    range->begin += consumed;
}

// Keeps the rest of a stream read for the next one. A rest that is already
// in the scan block moves over without a copy of the bytes.
bool KeepRest(kvSocket* socket, UnpackRange* range)
{
    std::vector<uint8_t>& work = socket->m_unpackWork;
    const uint8_t* workBegin = work.data();
    if (!work.empty() && range->begin >= workBegin && range->end == workBegin + work.size()) {
        work.erase(work.begin(), work.begin() + (range->begin - workBegin));
        socket->m_carryOver.swap(work);
        work.clear();
    } else {
        socket->m_carryOver.assign(range->begin, range->end);
    }
    range->begin = range->end;
    return false;
}

}  // namespace

bool UnpackBKS(kvSocket* socket, UnpackRange* range, NetPacket* packet)
{
    // The rest of an oversize message still to be skipped.
    if (socket->m_skipRemaining > 0 && range->begin < range->end) {
        int64_t drop = range->end - range->begin;
        if (drop > socket->m_skipRemaining) drop = socket->m_skipRemaining;
        range->begin += drop;
        socket->m_skipRemaining -= drop;
    }
    if (!socket->m_carryOver.empty()) {
        // The new bytes join the kept ones, and the whole is scanned.
        std::vector<uint8_t>& work = socket->m_unpackWork;
        socket->m_carryOver.insert(socket->m_carryOver.end(), range->begin, range->end);
        work.swap(socket->m_carryOver);
        socket->m_carryOver.clear();
        range->begin = work.data();
        range->end = work.data() + work.size();
    }

    const bool stream = SocketType_IsStream(socket->m_kind);
    const int64_t available = range->end - range->begin;

    if (stream && socket->m_owner != nullptr) {
        if (socket->m_clientState == CLIENT_STATE_AWAITING_UPGRADE) {
            if (available == 0) return false;
            Yield(range, packet, range->begin, available, available);
            return true;
        }
        if (socket->m_clientState == CLIENT_STATE_AWAITING_REPLY) {
            if (available < kHandshakeReplySize) return available > 0 ? KeepRest(socket, range) : false;
            Yield(range, packet, range->begin, kHandshakeReplySize, kHandshakeReplySize);
            return true;
        }
    }

    // Every read of a raw stream is one packet, whole.
    if (stream && socket->m_raw) {
        if (available == 0) return false;
        Yield(range, packet, range->begin, available, available);
        return true;
    }

    while (range->end - range->begin >= kFrameHeaderSize) {
        const int64_t rest = range->end - range->begin;
        const uint32_t magic = Wire_ReadWord(range->begin);
        const uint32_t headerWord = Wire_ReadWord(range->begin + 4);
        const auto lengthWord = static_cast<int32_t>(Wire_ReadWord(range->begin + 8));
        int64_t total;          // bytes of the whole message
        int64_t messageLength;  // the length that the size limit applies to
        int64_t payloadOffset;
        if (magic == kFrameMagic && headerWord == static_cast<uint32_t>(kFrameHeaderSize) && lengthWord >= 0) {
            total = kFrameHeaderSize + static_cast<int64_t>(lengthWord);
            messageLength = lengthWord;
            payloadOffset = kFrameHeaderSize;
        } else if (magic == kDebugPacketMagic && headerWord == kDebugPacketHeaderWord &&
                   lengthWord >= kFrameHeaderSize) {
            // A total shorter than its own header would never advance.
            total = lengthWord;
            messageLength = lengthWord;
            payloadOffset = 0;
        } else {
            if (!stream) break;
            g_pMainConsole->Output(
                "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n",
                socket->m_index);
            range->begin = range->end;
            return false;
        }
        if (messageLength > socket->m_messageSizeLimit) {
            g_pMainConsole->Output("WARNING: Discarding %d byte message on socket %d - use network_set_config() to "
                                   "increase message size limit\n",
                                   static_cast<int>(messageLength), socket->m_index);
            if (!stream) {
                range->begin = range->end;
                return false;
            }
            if (total <= rest) {
                range->begin += total;
                continue;
            }
            socket->m_skipRemaining = total - rest;
            range->begin = range->end;
            return false;
        }
        if (total > rest) break;
        Yield(range, packet, range->begin + payloadOffset, total - payloadOffset, total);
        return true;
    }

    if (stream) return range->begin < range->end ? KeepRest(socket, range) : false;
    // A datagram that holds no whole frame is delivered as it is.
    const int64_t remaining = range->end - range->begin;
    Yield(range, packet, range->begin, remaining, remaining);
    return true;
}
