/*
 * Builds each message in a stack buffer and hands it to a socket as one datagram per call. A
 * sender sizes its buffer, lets a Wire_ function fill it and report the length, then passes both
 * to Put or PutIfSet, which end in KORD_SendTo. The choice between these two decides what happens
 * to a destination of 0: PutIfSet drops the message, while Put still tries to send it. Nothing is
 * kept between calls, so repeating a message is up to the caller.
 */
#include "send.h"

#include "session.h"
#include "wire.h"

namespace {

int Put(int skt, const uint8_t* buf, size_t len, const NetAddr& to)
{
    int n = KORD_SendTo(skt, buf, len, to);
    // The trace takes the type from buf[1], so a buffer passed here must already hold a head with
    // the type in its second byte.
    if (n < 0)
        KORD_Trace(1, "send of type 0x%02X (%zu bytes) failed", buf[1], len);
    return n;
}

// For destinations that may be unset.
int PutIfSet(int skt, const uint8_t* buf, size_t len, const NetAddr& to)
{
    // Leaves before Put, so an unset address costs no socket call and no trace line; the message
    // is already built by then and is dropped.
    if (to.ip == 0)
        return -1;
    return Put(skt, buf, len, to);
}

}  // namespace

int KORD_Send_MSG_HELLO(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    // Wire_Empty is called as an argument, so it has filled b before PutIfSet runs. b itself
    // passes as a pointer, which makes the evaluation order of the arguments irrelevant.
    return PutIfSet(skt, b, Wire_Empty(b, MSG_HELLO), to);
}

int KORD_Send_MSG_DEV_LGN_CRC(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                              uint8_t natType, const NetAddr& local)
{
    // The 100 is room for the body after the head. It must cover all that Wire_DevLgnCrc writes,
    // so a longer body there needs a larger buffer here.
    uint8_t b[kHeadSize + 100];
    return Put(skt, b, Wire_DevLgnCrc(b, prefix, serial, did, natType, local), to);
}

int KORD_Send_MSG_P2P_REQ(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t fast, const NetAddr& local)
{
    uint8_t b[kHeadSize + 92];
    return PutIfSet(skt, b, Wire_P2PReq(b, prefix, serial, did, fast, local), to);
}

int KORD_Send_MSG_RLY_HELLO(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return PutIfSet(skt, b, Wire_Empty(b, MSG_RLY_HELLO), to);
}

int KORD_Send_MSG_RLY_HELLO_ACK(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_RLY_HELLO_ACK), to);
}

int KORD_Send_MSG_RLY_REQ(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          const NetAddr& relay, uint32_t magic)
{
    uint8_t b[kHeadSize + 96];
    return PutIfSet(skt, b, Wire_RlyReq(b, prefix, serial, did, relay, magic), to);
}

int KORD_Send_MSG_RLY_PORT(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_RLY_PORT), to);
}

int KORD_Send_MSG_RLY_PORT_ACK(int skt, const NetAddr& to, uint32_t magic, uint16_t port)
{
    uint8_t b[kHeadSize + 8];
    return Put(skt, b, Wire_RlyPortAck(b, magic, port), to);
}

int KORD_Send_MSG_RLY_PKT(int skt, const NetAddr& to, uint32_t magic, const char* prefix, uint32_t serial,
                          const char* did, uint8_t bDevice, uint8_t drwAlgo)
{
    uint8_t b[kHeadSize + 84];
    return PutIfSet(skt, b, Wire_RlyPkt(b, magic, prefix, serial, did, bDevice, drwAlgo), to);
}

int KORD_Send_MSG_RLY_P2P_RDY_NOTIF(int skt, const NetAddr& to, uint32_t magic, const char* prefix, uint32_t serial,
                                    const char* did)
{
    uint8_t b[kHeadSize + 84];
    return PutIfSet(skt, b, Wire_RlyP2PRdyNotif(b, magic, prefix, serial, did), to);
}

int KORD_Send_MSG_PUNCH_PKT(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                            uint8_t drwAlgo, uint8_t role)
{
    // The punch and ready messages share one body layout and differ in the type byte, hence the
    // common kPeerPacketSize. MSG_RLY_RDY alone among them goes through Put, without the check for
    // an unset address.
    uint8_t b[kHeadSize + kPeerPacketSize];
    return PutIfSet(skt, b, Wire_PeerPacket(b, MSG_PUNCH_PKT, prefix, serial, did, drwAlgo, role), to);
}

int KORD_Send_MSG_PUNCH_PKT_DMCAST(int skt, const NetAddr& to, const char* prefix, uint32_t serial,
                                   const char* did, uint8_t drwAlgo, uint8_t role)
{
    uint8_t b[kHeadSize + kPeerPacketSize];
    return PutIfSet(skt, b, Wire_PeerPacket(b, MSG_PUNCH_PKT_DMCAST, prefix, serial, did, drwAlgo, role), to);
}

int KORD_Send_MSG_P2P_RDY(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t drwAlgo, uint8_t role)
{
    uint8_t b[kHeadSize + kPeerPacketSize];
    return PutIfSet(skt, b, Wire_PeerPacket(b, MSG_P2P_RDY, prefix, serial, did, drwAlgo, role), to);
}

int KORD_Send_MSG_RLY_RDY(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t drwAlgo, uint8_t role)
{
    uint8_t b[kHeadSize + kPeerPacketSize];
    return Put(skt, b, Wire_PeerPacket(b, MSG_RLY_RDY, prefix, serial, did, drwAlgo, role), to);
}

int KORD_Send_MSG_LAN_SEARCH_MULTICAST(int skt, const NetAddr& to, const char* prefix, uint32_t serial,
                                       const char* did)
{
    uint8_t b[kHeadSize + 80];
    return Put(skt, b, Wire_LanSearchMulticast(b, prefix, serial, did), to);
}

int KORD_Send_MSG_LAN_SEARCH(int skt, const char* ipText)
{
    uint32_t ip = 0;
    // Text that does not parse ends the call before anything is built, with the same -1 that an
    // unset address gives elsewhere.
    if (!KORD_ParseIpv4(ipText, &ip))
        return -1;
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_LAN_SEARCH), MakeAddr(ip, kLanSearchPort));
}

int KORD_Send_MSG_LIST_REQ1(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did)
{
    uint8_t b[kHeadSize + kIdentitySize];
    return PutIfSet(skt, b, Wire_Identity(b, MSG_LIST_REQ1, prefix, serial, did), to);
}

int KORD_Send_MSG_SDEV_LGN_CRC(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did)
{
    uint8_t b[kHeadSize + 80];
    return Put(skt, b, Wire_SdevLgnCrc(b, prefix, serial, did), to);
}

int KORD_Send_MSG_DRW(int skt, const NetAddr& to, uint8_t channel, uint16_t index, const void* data, size_t len)
{
    uint8_t b[kMaxBuiltDatagram];
    return Put(skt, b, Wire_Drw(b, channel, index, data, len), to);
}

int KORD_Send_MSG_DRW_ACK(int skt, const NetAddr& to, uint8_t channel, const uint16_t* indexes, uint16_t count)
{
    // After the head come 4 bytes plus 2 for each index, so three indexes need 4 + 2 * 3 = 10. The
    // buffer has room for kDrwMaxAckCount of them.
    uint8_t b[kHeadSize + 4 + 2 * kDrwMaxAckCount];
    return Put(skt, b, Wire_DrwAck(b, channel, indexes, count), to);
}

int KORD_Send_MSG_ALIVE(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_ALIVE), to);
}

int KORD_Send_MSG_ALIVE_ACK(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_ALIVE_ACK), to);
}

int KORD_Send_MSG_ALIVE_EX(int skt, const NetAddr& to, uint8_t role)
{
    uint8_t b[kHeadSize + 4];
    return Put(skt, b, Wire_Role(b, MSG_ALIVE_EX, role), to);
}

int KORD_Send_MSG_ALIVE_EX_ACK(int skt, const NetAddr& to, uint8_t role)
{
    uint8_t b[kHeadSize + 4];
    // The plain acknowledgement has this type too but is a bare head, so the type alone does not
    // tell a receiver whether a role follows.
    return Put(skt, b, Wire_Role(b, MSG_ALIVE_ACK, role), to);
}

int KORD_Send_MSG_CLOSE(int skt, const NetAddr& to)
{
    uint8_t b[kHeadSize];
    return Put(skt, b, Wire_Empty(b, MSG_CLOSE), to);
}

int KORD_SendPeerPacket(const KORD_Session& s, uint8_t type, const NetAddr& to, uint8_t role)
{
    uint8_t b[kHeadSize + kPeerPacketSize];
    // skt is read once, so the send uses one socket value even if another thread changes the
    // record meanwhile. The identity needs no lock because it is read-only while the session
    // lives. The fixed 1 is the drwAlgo argument and announces the paced channel variant.
    return PutIfSet(s.skt.load(), b, Wire_PeerPacket(b, type, s.szPrefix, s.nSerial, s.DID, 1, role), to);
}
