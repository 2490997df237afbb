/*
 * Builds the protocol's datagrams in buffers the caller supplies and parses received ones into a
 * KORD_WireMsg. A builder zeroes the message through Begin, fills fixed payload offsets and
 * returns the total size, head included. Wire_Decode checks the head, asks Wire_MinPayload for the
 * smallest payload of the type, and only then reads the same offsets back. Integers are mostly
 * big-endian, but addresses and a few marked fields are not, so both directions must change
 * together. No state is kept between calls.
 */
#include "wire.h"

#include <cstring>

namespace {

void Put16Be(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void Put32Be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void Put32Le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The getters assemble values byte by byte, so they work at odd offsets and on hosts of either
// byte order.
uint16_t Get16Be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Get32Be(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t Get32Le(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }

// Copies at most size - 1 characters of text into a zeroed field.
void PutText(uint8_t* p, size_t size, const char* text)
{
    if (!text)
        return;
    // No terminator is written: the last byte of the field stays 0 from the earlier zeroing, so a
    // field that was not zeroed first could end up unterminated.
    size_t n = strnlen(text, size - 1);
    std::memcpy(p, text, n);
}

// Starts a datagram: zeroes head and payload and writes the head.
uint8_t* Begin(uint8_t* out, uint8_t type, size_t payloadLen)
{
    // Zeroing first makes gaps and unused tails go out as 0, and gives PutText its terminators.
    // The buffer must hold kHeadSize + payloadLen bytes.
    std::memset(out, 0, kHeadSize + payloadLen);
    Wire_Head(out, type, payloadLen);
    return out + kHeadSize;
}

}  // namespace

void Wire_PutAddr(uint8_t* p, const NetAddr& a)
{
    std::memset(p, 0, kAddrSize);
    // This first word is big-endian while the port after it is little-endian: port 8080 (0x1F90)
    // is stored as 90 1F. Wire_GetAddr does not look at the first word.
    Put16Be(p, 2);
    p[2] = uint8_t(a.port);
    p[3] = uint8_t(a.port >> 8);
    Put32Le(p + 4, a.ip);  // the last octet first
}

NetAddr Wire_GetAddr(const uint8_t* p)
{
    return MakeAddr(Get32Le(p + 4), uint16_t(p[2] | (p[3] << 8)));
}

// Lays out prefix at 0, serial at 8 and did at 12, 76 bytes in all, so fields that follow an
// identity at offset 0 start at 76. The area must already be zeroed.
void Wire_PutIdentity(uint8_t* p, const char* prefix, uint32_t serial, const char* did)
{
    PutText(p, kPrefixSize, prefix);
    Put32Be(p + 8, serial);
    PutText(p + 12, kDidSize, did);
}

size_t Wire_Head(uint8_t* out, uint8_t type, size_t payloadLen)
{
    out[0] = kWireMagic;
    out[1] = type;
    // The length counts the payload without the head, and only its low 16 bits are kept. A payload
    // of 100 bytes is written as 00 64.
    Put16Be(out + 2, uint16_t(payloadLen));
    return kHeadSize;
}

size_t Wire_Empty(uint8_t* out, uint8_t type)
{
    Begin(out, type, 0);
    return kHeadSize;
}

size_t Wire_HelloAck(uint8_t* out, const NetAddr& pub)
{
    return Wire_Addr(out, MSG_HELLO_ACK, pub);
}

size_t Wire_HelloTo(uint8_t* out, const NetAddr& a, const NetAddr& b)
{
    uint8_t* p = Begin(out, MSG_HELLO_TO, 32);
    Wire_PutAddr(p, a);
    Wire_PutAddr(p + 16, b);
    return kHeadSize + 32;
}

size_t Wire_DevLgnCrc(uint8_t* out, const char* prefix, uint32_t serial, const char* did, uint8_t natType,
                      const NetAddr& local)
{
    // After the identity come the NAT type at 76, three version bytes at 77 to 79 and the address
    // at 80 to 95; the last four bytes stay 0.
    uint8_t* p = Begin(out, MSG_DEV_LGN_CRC, 100);
    Wire_PutIdentity(p, prefix, serial, did);
    p[76] = natType;
    std::memcpy(p + 77, kLibVersion, 3);
    Wire_PutAddr(p + 80, local);
    return kHeadSize + 100;
}

size_t Wire_Result(uint8_t* out, uint8_t type, int8_t result)
{
    uint8_t* p = Begin(out, type, 1);
    // The sign survives the cast: -1 travels as 0xFF and Wire_Decode turns it back through int8_t.
    p[0] = uint8_t(result);
    return kHeadSize + 1;
}

size_t Wire_P2PReq(uint8_t* out, const char* prefix, uint32_t serial, const char* did, uint8_t fast,
                   const NetAddr& local)
{
    // Wire_PutIdentity does not fit here, because the shorter did field ends at byte 71 and the
    // fast flag sits at 72, inside what would be the did of a full identity.
    uint8_t* p = Begin(out, MSG_P2P_REQ, 92);
    PutText(p, kPrefixSize, prefix);
    Put32Be(p + 8, serial);
    PutText(p + 12, 60, did);  // this message has room for 59 characters only
    p[72] = fast;
    Wire_PutAddr(p + 76, local);
    return kHeadSize + 92;
}

size_t Wire_LanSearchMulticast(uint8_t* out, const char* prefix, uint32_t serial, const char* did)
{
    uint8_t* p = Begin(out, MSG_LAN_SEARCH_MULTICAST, 80);
    PutText(p, kPrefixSize, prefix);
    Put32Le(p + 8, serial);  // little-endian in this one message
    // Wire_Decode reads this byte back as drwAlgo. It pushes the did to offset 16, four bytes
    // later than in a normal identity.
    p[12] = 1;
    PutText(p + 16, kDidSize, did);
    return kHeadSize + 80;
}

size_t Wire_Addr(uint8_t* out, uint8_t type, const NetAddr& a)
{
    uint8_t* p = Begin(out, type, 16);
    Wire_PutAddr(p, a);
    return kHeadSize + 16;
}

size_t Wire_PeerPacket(uint8_t* out, uint8_t type, const char* prefix, uint32_t serial, const char* did,
                       uint8_t drwAlgo, uint8_t role)
{
    uint8_t* p = Begin(out, type, kPeerPacketSize);
    Wire_PutIdentity(p, prefix, serial, did);
    // These two bytes form the tail that Wire_Decode treats as optional, so their order matters:
    // the role can only be present if the algorithm is.
    p[76] = drwAlgo;
    p[77] = role;
    return kHeadSize + kPeerPacketSize;
}

size_t Wire_Identity(uint8_t* out, uint8_t type, const char* prefix, uint32_t serial, const char* did)
{
    uint8_t* p = Begin(out, type, kIdentitySize);
    Wire_PutIdentity(p, prefix, serial, did);
    return kHeadSize + kIdentitySize;
}

size_t Wire_ListReqAck(uint8_t* out, const NetAddr* relays, int8_t count)
{
    // A zero or negative count produces no entries, yet the count byte still carries the original
    // value, so -1 goes out as 0xFF with a 4-byte payload. Three relays give 4 + 48 = 52 bytes.
    int n = count > 0 ? count : 0;
    uint8_t* p = Begin(out, MSG_LIST_REQ_ACK, 4 + 16 * size_t(n));
    p[0] = uint8_t(count);
    for (int i = 0; i < n; ++i)
        Wire_PutAddr(p + 4 + 16 * i, relays[i]);
    return kHeadSize + 4 + 16 * size_t(n);
}

size_t Wire_RlyPortAck(uint8_t* out, uint32_t magic, uint16_t port)
{
    uint8_t* p = Begin(out, MSG_RLY_PORT_ACK, 8);
    Put32Be(p, magic);
    Put16Be(p + 4, port);  // the one port that travels big-endian
    return kHeadSize + 8;
}

size_t Wire_RlyP2PRdyNotif(uint8_t* out, uint32_t magic, const char* prefix, uint32_t serial, const char* did)
{
    uint8_t* p = Begin(out, MSG_RLY_P2P_RDY_NOTIF, 84);
    Put32Be(p, magic);
    // The identity starts at 8, leaving bytes 4 to 7 as 0. Wire_RlyPkt has the same 84-byte
    // payload but puts its identity at 4, so the two layouts are not interchangeable.
    Wire_PutIdentity(p + 8, prefix, serial, did);
    return kHeadSize + 84;
}

size_t Wire_RlyReq(uint8_t* out, const char* prefix, uint32_t serial, const char* did, const NetAddr& relay,
                   uint32_t magic)
{
    uint8_t* p = Begin(out, MSG_RLY_REQ, 96);
    Wire_PutIdentity(p, prefix, serial, did);
    Wire_PutAddr(p + 76, relay);
    // The address occupies 76 to 91, which puts the magic in the last four bytes.
    Put32Be(p + 92, magic);
    return kHeadSize + 96;
}

size_t Wire_RlyTo(uint8_t* out, const NetAddr& relay, uint32_t magic)
{
    uint8_t* p = Begin(out, MSG_RLY_TO, 20);
    Wire_PutAddr(p, relay);
    Put32Be(p + 16, magic);
    return kHeadSize + 20;
}

size_t Wire_RlyPkt(uint8_t* out, uint32_t magic, const char* prefix, uint32_t serial, const char* did,
                   uint8_t bDevice, uint8_t drwAlgo)
{
    uint8_t* p = Begin(out, MSG_RLY_PKT, 84);
    Put32Be(p, magic);
    Wire_PutIdentity(p + 4, prefix, serial, did);
    // The identity ends at byte 79 (4 + 76), so the two flags follow it directly and bytes 82 and
    // 83 stay 0.
    p[80] = bDevice;
    p[81] = drwAlgo;
    return kHeadSize + 84;
}

size_t Wire_SdevLgnCrc(uint8_t* out, const char* prefix, uint32_t serial, const char* did)
{
    // The identity needs 76 bytes; the four zero bytes after it bring the payload to the 80 that
    // Wire_Decode requires before it reads an identity from this type.
    uint8_t* p = Begin(out, MSG_SDEV_LGN_CRC, 80);
    Wire_PutIdentity(p, prefix, serial, did);
    return kHeadSize + 80;
}

size_t Wire_Drw(uint8_t* out, uint8_t channel, uint16_t index, const void* data, size_t len)
{
    // Excess data is cut off without an error; the caller can tell only from the returned size.
    // data may be null when len is 0.
    if (len > kDrwMaxDataIn)
        len = kDrwMaxDataIn;
    uint8_t* p = Begin(out, MSG_DRW, 4 + len);
    p[0] = kDrwSubType;
    p[1] = channel;
    Put16Be(p + 2, index);
    if (len)
        std::memcpy(p + 4, data, len);
    return kHeadSize + 4 + len;
}

size_t Wire_DrwAck(uint8_t* out, uint8_t channel, const uint16_t* indexes, uint16_t count)
{
    // The count is clamped before it is written, so it matches the entries that follow.
    // Wire_Decode insists on that match: three indexes make a payload of exactly 4 + 6 = 10 bytes.
    if (count > kDrwMaxAckCount)
        count = kDrwMaxAckCount;
    uint8_t* p = Begin(out, MSG_DRW_ACK, 4 + 2 * size_t(count));
    p[0] = kDrwSubType;
    p[1] = channel;
    Put16Be(p + 2, count);
    for (uint16_t i = 0; i < count; ++i)
        Put16Be(p + 4 + 2 * i, indexes[i]);
    return kHeadSize + 4 + 2 * size_t(count);
}

size_t Wire_Role(uint8_t* out, uint8_t type, uint8_t role)
{
    uint8_t* p = Begin(out, type, 4);
    p[0] = role;
    return kHeadSize + 4;
}

// Reads straight from the received datagram, which must still be in memory. There is no range
// check: i must be from 0 to ackCount - 1.
uint16_t KORD_WireMsg::AckIndex(int i) const
{
    return Get16Be(ackIndexes + 2 * i);
}

// Gives the fewest payload bytes a type may have, or -1 for an unknown type. Wire_Decode's fixed
// offsets rely on these numbers, so reading a field further out means raising the minimum or
// testing the length there. A new type must be listed here too, or it is rejected before its
// decode case is reached.
int Wire_MinPayload(uint8_t type)
{
    switch (type) {
    case MSG_HELLO:
    case MSG_HELLO_TO_ACK:
    case MSG_LAN_SEARCH:
    case MSG_RLY_HELLO:
    case MSG_RLY_HELLO_ACK:
    case MSG_RLY_PORT:
    case MSG_RLY_REQ_ACK:
    case MSG_SDEV_RUN:
    case MSG_ALIVE:
    case MSG_ALIVE_ACK:
    case MSG_CLOSE:
        return 0;
    case MSG_DEV_LGN_ACK:
    case MSG_DEV_LGN_ACK_CRC:
    case MSG_P2P_REQ_ACK:
        return 1;
    case MSG_ALIVE_EX:
    case MSG_ALIVE_EX_ACK:
    case MSG_DRW:
    case MSG_DRW_ACK:
    case MSG_LIST_REQ_ACK:
        return 4;
    case MSG_RLY_PORT_ACK:
        return 8;
    case MSG_HELLO_ACK:
    case MSG_PUNCH_TO:
    case MSG_SDEV_LGN_ACK:
        return 16;
    case MSG_RLY_TO:
        return 20;
    case MSG_HELLO_TO:
        return 32;
    case MSG_PUNCH_PKT:
    case MSG_P2P_RDY:
    case MSG_PUNCH_PKT_DMCAST:
    case MSG_RLY_RDY:
    case MSG_LIST_REQ1:
        return 76;  // the tail of a peer packet is optional
    case MSG_LAN_SEARCH_MULTICAST:
        return 80;
    case MSG_SDEV_LGN_CRC:
        return 0;  // scrambled when a server sends it; a node's login is 80 bytes
    case MSG_RLY_P2P_RDY_NOTIF:
    case MSG_RLY_PKT:
        return 84;
    case MSG_P2P_REQ:
        return 92;
    case MSG_RLY_REQ:
        return 96;
    case MSG_DEV_LGN_CRC:
        return 100;
    default:
        return -1;
    }
}

// Fills only the fields that belong to the message type and leaves the others as they were; on a
// late error, m may be partly filled. The prefix, did, relays, data, ackIndexes and payload
// pointers refer into d, so the datagram must outlive m.
int Wire_Decode(const uint8_t* d, size_t size, size_t maxPayload, KORD_WireMsg* m)
{
    // Must come first: the head bytes are read next, and size - kHeadSize would wrap around for a
    // shorter datagram.
    if (size < kHeadSize)
        return WIRE_TOO_SHORT;
    if (d[0] != kWireMagic)
        return WIRE_BAD_MAGIC;
    size_t len = Get16Be(d + 2);
    // The match is exact, so a datagram with extra trailing bytes is refused as well as a
    // truncated one.
    if (len != size - kHeadSize)
        return WIRE_BAD_LENGTH;
    if (len > maxPayload)
        return WIRE_TOO_LONG;
    uint8_t type = d[1];
    int min = Wire_MinPayload(type);
    // Tested before the length comparison, where -1 cast to size_t would become huge and report an
    // unknown type as a short payload.
    if (min < 0)
        return WIRE_UNKNOWN_TYPE;
    if (len < size_t(min))
        return WIRE_SHORT_PAYLOAD;

    const uint8_t* p = d + kHeadSize;
    m->type = type;
    m->len = uint16_t(len);
    m->payload = p;

    auto identityAt = [&](size_t off) {
        m->prefix = p + off;
        m->serial = Get32Be(p + off + 8);
        m->did = p + off + 12;
    };

    switch (type) {
    case MSG_HELLO_ACK:
    case MSG_PUNCH_TO:
    case MSG_SDEV_LGN_ACK:
        m->addr[0] = Wire_GetAddr(p);
        break;
    case MSG_HELLO_TO:
        m->addr[0] = Wire_GetAddr(p);
        m->addr[1] = Wire_GetAddr(p + 16);
        break;
    case MSG_DEV_LGN_ACK:
    case MSG_DEV_LGN_ACK_CRC:
    case MSG_P2P_REQ_ACK:
        m->result = int8_t(p[0]);
        break;
    case MSG_DEV_LGN_CRC:
        identityAt(0);
        m->natType = p[76];
        m->addr[0] = Wire_GetAddr(p + 80);
        break;
    case MSG_P2P_REQ:
        m->prefix = p;
        m->serial = Get32Be(p + 8);
        m->did = p + 12;
        m->fast = p[72];
        m->addr[0] = Wire_GetAddr(p + 76);
        break;
    case MSG_LAN_SEARCH_MULTICAST:
        m->prefix = p;
        m->serial = Get32Le(p + 8);
        m->drwAlgo = p[12];
        m->did = p + 16;
        break;
    case MSG_PUNCH_PKT:
    case MSG_P2P_RDY:
    case MSG_PUNCH_PKT_DMCAST:
    case MSG_RLY_RDY:
        identityAt(0);
        // A 76-byte packet carries no tail: algorithm and role count as 0.
        m->drwAlgo = len > kIdentitySize ? p[76] : 0;
        // Each tail byte has its own test, so a 77-byte packet yields an algorithm but role 0.
        m->role = len > kIdentitySize + 1 ? p[77] : 0;
        break;
    case MSG_LIST_REQ1:
        identityAt(0);
        break;
    case MSG_SDEV_LGN_CRC:
        // A shorter payload still decodes as WIRE_OK but leaves the identity fields unset; m->len
        // tells the two forms apart.
        if (len >= 80)
            identityAt(0);
        break;
    case MSG_LIST_REQ_ACK: {
        int8_t count = int8_t(p[0]);
        m->relayCount = count > 0 ? count : 0;
        // Bytes beyond the last entry are tolerated here, unlike in MSG_DRW_ACK. A count byte of 3
        // needs at least 52 bytes.
        if (4 + 16 * size_t(m->relayCount) > len)
            return WIRE_BAD_COUNT;
        m->relays = p + 4;
        break;
    }
    case MSG_RLY_PORT_ACK:
        m->magic = Get32Be(p);
        m->port = Get16Be(p + 4);
        break;
    case MSG_RLY_P2P_RDY_NOTIF:
        m->magic = Get32Be(p);
        identityAt(8);
        break;
    case MSG_RLY_REQ:
        identityAt(0);
        m->addr[0] = Wire_GetAddr(p + 76);
        m->magic = Get32Be(p + 92);
        break;
    case MSG_RLY_TO:
        m->addr[0] = Wire_GetAddr(p);
        m->magic = Get32Be(p + 16);
        break;
    case MSG_RLY_PKT:
        m->magic = Get32Be(p);
        identityAt(4);
        m->bDevice = p[80];
        m->drwAlgo = p[81];
        break;
    case MSG_DRW:
        m->subType = p[0];
        m->channel = p[1];
        m->index = Get16Be(p + 2);
        // The subtraction cannot wrap, since the minimum payload for this type is 4. This limit
        // applies in addition to the caller's maxPayload.
        if (len - 4 > kDrwMaxDataIn)
            return WIRE_TOO_LONG;
        m->dataLen = uint16_t(len - 4);
        m->data = p + 4;
        break;
    case MSG_DRW_ACK:
        m->subType = p[0];
        m->channel = p[1];
        m->ackCount = Get16Be(p + 2);
        // A count that does not match the payload could free packets that were never
        // acknowledged: drop the message.
        if (4 + 2 * size_t(m->ackCount) != len)
            return WIRE_BAD_COUNT;
        m->ackIndexes = p + 4;
        break;
    case MSG_ALIVE_ACK:
        // The role is optional in this type, so hasRole separates a missing role from a role of 0.
        m->hasRole = len >= 4;
        m->role = len >= 4 ? p[0] : 0;
        break;
    case MSG_ALIVE_EX:
    case MSG_ALIVE_EX_ACK:
        m->role = p[0];
        break;
    // Types without fields of their own succeed with just type, len and payload set.
    default:
        break;
    }
    return WIRE_OK;
}
