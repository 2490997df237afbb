// Known answers for every message type (bytes written out by hand from the layouts) in both
// directions, and a table of malformed datagrams that the decoder must refuse.
#include "wire.h"
#include "wire_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace {

// Pins the bytes of the datagram codec in both directions. EncodeCases pairs builder calls with
// hand-written bytes; one test compares the built bytes with them, and another feeds the written
// bytes, not the built ones, to Wire_Decode, so a mistake shared by encoder and decoder still
// shows. Further decode tests read fields through Decode, which expects success, while the
// malformed table calls Wire_Decode itself and compares error codes. kA, kB and kSerial are the
// values that AddrA, AddrB and IdentityAbcd spell out as bytes, so they must change together.
const NetAddr kA = MakeAddr(MakeIp(192, 168, 1, 10), 60722);
const NetAddr kB = MakeAddr(MakeIp(10, 0, 0, 7), 40000);
constexpr uint32_t kSerial = 0x01020304;
constexpr uint32_t kMagic = 0xDEADBEEF;

struct EncodeCase {
    const char* name;
    // Writes one datagram into the buffer and returns its full length, the 4 header bytes
    // included.
    std::function<size_t(uint8_t*)> build;
    Bytes expected;
};

// Runs the builder on a buffer of kMaxBuiltDatagram bytes, which must be large enough for every
// case, and returns just the bytes the builder reports as written.
Bytes Built(const EncodeCase& c)
{
    uint8_t buf[kMaxBuiltDatagram];
    // The filler makes a skipped byte visible: padding that a builder forgets to zero comes out as
    // CC and not as the expected 00.
    std::memset(buf, 0xCC, sizeof buf);
    size_t n = c.build(buf);
    return Bytes(buf, buf + n);
}

std::vector<EncodeCase> EncodeCases()
{
    // The lambdas below outlive this function inside the returned cases, so they capture these
    // arrays by value, which copies the elements. A capture by reference would dangle.
    const uint16_t acks[] = {5, 0xFFFF};
    const NetAddr relays[] = {kA, kB};
    // Each datagram starts with F1, the type and a big-endian payload length that leaves out those
    // 4 bytes. P2P_REQ says 00 5C = 92: prefix 8, serial 4, id 60, flag word 4, address 16. The
    // identity block alone is 8 + 4 + 64 = 76, or 4C, and a peer packet adds 12 for 58. Results
    // travel as one signed byte, so -2 is FE and -3 is FD.
    return {
        {"HELLO", [](uint8_t* b) { return Wire_Empty(b, MSG_HELLO); }, Hex("F1 00 00 00")},
        {"HELLO_ACK", [](uint8_t* b) { return Wire_HelloAck(b, kA); }, Cat({Hex("F1 01 00 10"), AddrA()})},
        {"HELLO_TO", [](uint8_t* b) { return Wire_HelloTo(b, kA, kB); }, Cat({Hex("F1 02 00 20"), AddrA(), AddrB()})},
        {"HELLO_TO_ACK", [](uint8_t* b) { return Wire_Empty(b, MSG_HELLO_TO_ACK); }, Hex("F1 03 00 00")},
        {"DEV_LGN_ACK", [](uint8_t* b) { return Wire_Result(b, MSG_DEV_LGN_ACK, -2); }, Hex("F1 11 00 01 FE")},
        {"DEV_LGN_CRC", [](uint8_t* b) { return Wire_DevLgnCrc(b, "nmq", kSerial, "ABCD", 3, kA); },
         Cat({Hex("F1 12 00 64"), IdentityAbcd(), Hex("03 03 00 0B"), AddrA(), Zeros(4)})},
        {"DEV_LGN_ACK_CRC", [](uint8_t* b) { return Wire_Result(b, MSG_DEV_LGN_ACK_CRC, 0); }, Hex("F1 13 00 01 00")},
        // The example of the fast request loop: 96 bytes.
        {"P2P_REQ", [](uint8_t* b) { return Wire_P2PReq(b, "nmq", 0, "ABCD", 1, kA); },
         Cat({Hex("F1 20 00 5C"), Text("nmq", 8), Zeros(4), Text("ABCD", 60), Hex("01 00 00 00"), AddrA()})},
        {"P2P_REQ_ACK", [](uint8_t* b) { return Wire_Result(b, MSG_P2P_REQ_ACK, -3); }, Hex("F1 21 00 01 FD")},
        {"LAN_SEARCH", [](uint8_t* b) { return Wire_Empty(b, MSG_LAN_SEARCH); }, Hex("F1 30 00 00")},
        // The one little-endian serial.
        {"LAN_SEARCH_MULTICAST", [](uint8_t* b) { return Wire_LanSearchMulticast(b, "nmq", kSerial, "ABCD"); },
         Cat({Hex("F1 32 00 50"), Text("nmq", 8), Hex("04 03 02 01"), Hex("01 00 00 00"), Text("ABCD", 64)})},
        {"PUNCH_TO", [](uint8_t* b) { return Wire_Addr(b, MSG_PUNCH_TO, kB); }, Cat({Hex("F1 40 00 10"), AddrB()})},
        {"PUNCH_PKT", [](uint8_t* b) { return Wire_PeerPacket(b, MSG_PUNCH_PKT, "nmq", kSerial, "ABCD", 1, 2); },
         Cat({Hex("F1 41 00 58"), IdentityAbcd(), Hex("01 02"), Zeros(10)})},
        {"P2P_RDY", [](uint8_t* b) { return Wire_PeerPacket(b, MSG_P2P_RDY, "nmq", kSerial, "ABCD", 1, 1); },
         Cat({Hex("F1 42 00 58"), IdentityAbcd(), Hex("01 01"), Zeros(10)})},
        {"PUNCH_PKT_DMCAST",
         [](uint8_t* b) { return Wire_PeerPacket(b, MSG_PUNCH_PKT_DMCAST, "nmq", kSerial, "ABCD", 1, 0); },
         Cat({Hex("F1 43 00 58"), IdentityAbcd(), Hex("01 00"), Zeros(10)})},
        {"LIST_REQ1", [](uint8_t* b) { return Wire_Identity(b, MSG_LIST_REQ1, "nmq", kSerial, "ABCD"); },
         Cat({Hex("F1 67 00 4C"), IdentityAbcd()})},
        {"LIST_REQ_ACK", [relays](uint8_t* b) { return Wire_ListReqAck(b, relays, 2); },
         Cat({Hex("F1 69 00 24 02 00 00 00"), AddrA(), AddrB()})},
        {"RLY_HELLO", [](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO); }, Hex("F1 70 00 00")},
        {"RLY_HELLO_ACK", [](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO_ACK); }, Hex("F1 71 00 00")},
        {"RLY_PORT", [](uint8_t* b) { return Wire_Empty(b, MSG_RLY_PORT); }, Hex("F1 72 00 00")},
        // The one big-endian port.
        {"RLY_PORT_ACK", [](uint8_t* b) { return Wire_RlyPortAck(b, kMagic, 40000); },
         Hex("F1 73 00 08 DE AD BE EF 9C 40 00 00")},
        {"RLY_P2P_RDY_NOTIF", [](uint8_t* b) { return Wire_RlyP2PRdyNotif(b, kMagic, "nmq", kSerial, "ABCD"); },
         Cat({Hex("F1 74 00 54 DE AD BE EF 00 00 00 00"), IdentityAbcd()})},
        {"RLY_REQ", [](uint8_t* b) { return Wire_RlyReq(b, "nmq", kSerial, "ABCD", kB, kMagic); },
         Cat({Hex("F1 80 00 60"), IdentityAbcd(), AddrB(), Hex("DE AD BE EF")})},
        {"RLY_TO", [](uint8_t* b) { return Wire_RlyTo(b, kB, kMagic); }, Cat({Hex("F1 82 00 14"), AddrB(), Hex("DE AD BE EF")})},
        {"RLY_PKT", [](uint8_t* b) { return Wire_RlyPkt(b, kMagic, "nmq", kSerial, "ABCD", 1, 1); },
         Cat({Hex("F1 83 00 54 DE AD BE EF"), IdentityAbcd(), Hex("01 01 00 00")})},
        {"RLY_RDY", [](uint8_t* b) { return Wire_PeerPacket(b, MSG_RLY_RDY, "nmq", kSerial, "ABCD", 1, 0); },
         Cat({Hex("F1 84 00 58"), IdentityAbcd(), Hex("01 00"), Zeros(10)})},
        {"SDEV_LGN_ACK", [](uint8_t* b) { return Wire_Addr(b, MSG_SDEV_LGN_ACK, kA); }, Cat({Hex("F1 91 00 10"), AddrA()})},
        {"SDEV_LGN_CRC", [](uint8_t* b) { return Wire_SdevLgnCrc(b, "nmq", kSerial, "ABCD"); },
         Cat({Hex("F1 92 00 50"), IdentityAbcd(), Zeros(4)})},
        {"DRW", [](uint8_t* b) { return Wire_Drw(b, 2, 0x1234, "abc", 3); }, Hex("F1 D0 00 07 D1 02 12 34 61 62 63")},
        {"DRW_ACK", [acks](uint8_t* b) { return Wire_DrwAck(b, 1, acks, 2); }, Hex("F1 D1 00 08 D1 01 00 02 00 05 FF FF")},
        {"ALIVE", [](uint8_t* b) { return Wire_Empty(b, MSG_ALIVE); }, Hex("F1 E0 00 00")},
        {"ALIVE_ACK", [](uint8_t* b) { return Wire_Empty(b, MSG_ALIVE_ACK); }, Hex("F1 E1 00 00")},
        // The answer to an extended keep-alive is type 0xE1 with the role.
        {"ALIVE_ACK with role", [](uint8_t* b) { return Wire_Role(b, MSG_ALIVE_ACK, 2); }, Hex("F1 E1 00 04 02 00 00 00")},
        {"ALIVE_EX", [](uint8_t* b) { return Wire_Role(b, MSG_ALIVE_EX, 1); }, Hex("F1 E2 00 04 01 00 00 00")},
        {"ALIVE_EX_ACK", [](uint8_t* b) { return Wire_Role(b, MSG_ALIVE_EX_ACK, 2); }, Hex("F1 E3 00 04 02 00 00 00")},
        {"CLOSE", [](uint8_t* b) { return Wire_Empty(b, MSG_CLOSE); }, Hex("F1 F0 00 00")},
    };
}

TEST(WireEncode, EveryTypeMatchesItsLayout)
{
    for (const auto& c : EncodeCases()) {
        SCOPED_TRACE(c.name);
        // Comparing vectors covers the returned length as well as the content.
        EXPECT_EQ(Built(c), c.expected);
    }
}

// Every datagram the library builds decodes again, and its type's layout accepts it.
TEST(WireEncode, EveryBuiltDatagramDecodes)
{
    for (const auto& c : EncodeCases()) {
        SCOPED_TRACE(c.name);
        KORD_WireMsg m;
        // Decodes the hand-written bytes under the handshake limit, which the data and
        // acknowledgement packets here fit as well.
        EXPECT_EQ(Wire_Decode(c.expected.data(), c.expected.size(), kMaxPayloadProto, &m), WIRE_OK);
        EXPECT_EQ(m.type, c.expected[1]);
        // m.len counts the payload alone: 0 for the 4-byte HELLO, 92 for the 96-byte P2P request.
        EXPECT_EQ(m.len, c.expected.size() - 4);
    }
}

TEST(WireEncode, TextsAreCutToTheirField)
{
    std::string id63(63, 'x');
    std::string id70(70, 'y');
    // The buffer is neither cleared here nor between the calls, so the terminators and padding
    // compared below must be written by the builder itself.
    uint8_t b[kMaxBuiltDatagram];
    // In an identity message the prefix starts at byte 4, after the header, the serial at 12 and
    // the id at 16, which puts the end of the 64-byte id at 80.
    Wire_Identity(b, MSG_LIST_REQ1, "toolongprefix", 0, id63.c_str());
    EXPECT_EQ(Bytes(b + 4, b + 12), Text("toolong", 8));          // 7 characters and a NUL
    EXPECT_EQ(Bytes(b + 16, b + 80), Text(id63, 64));             // 63 characters and one NUL
    Wire_Identity(b, MSG_LIST_REQ1, "nmq", 0, id70.c_str());
    // The 70 characters are cut to 63 so that the last byte of the field stays NUL; the y's must
    // also replace the x's of the previous call.
    EXPECT_EQ(Bytes(b + 16, b + 80), Text(std::string(63, 'y'), 64));
    // The P2P request has room for 59 characters only.
    Wire_P2PReq(b, "nmq", 0, id63.c_str(), 0, kA);
    // The field ends at 76, where the flag word begins. An id copied with the 63-character limit
    // of the other messages would run into it.
    EXPECT_EQ(Bytes(b + 16, b + 76), Text(std::string(59, 'x'), 60));
}

// Copies n bytes of the id field, padding included. The P2P request needs n = 60, because its
// field is shorter and 64 would take in the flag word behind it.
Bytes Did(const KORD_WireMsg& m, size_t n = 64) { return Bytes(m.did, m.did + n); }

// The decoded message points into its datagram, so the datagrams live as long as the test binary.
KORD_WireMsg Decode(const Bytes& d)
{
    // The argument is often a temporary, so a copy is kept here before decoding. A deque leaves
    // its earlier elements in place when one is added at the end, and so messages decoded earlier
    // stay readable.
    static std::deque<Bytes> kept;
    kept.push_back(d);
    KORD_WireMsg m;
    // Expects success, so this helper is for valid datagrams; refused ones go to Wire_Decode
    // directly.
    EXPECT_EQ(Wire_Decode(kept.back().data(), kept.back().size(), kMaxPayloadProto, &m), WIRE_OK);
    return m;
}

TEST(WireDecode, AddressesAndResults)
{
    EXPECT_EQ(Decode(Cat({Hex("F1 01 00 10"), AddrA()})).addr[0], kA);
    // Two addresses follow each other, 16 bytes apiece, and keep their order in addr.
    KORD_WireMsg to = Decode(Cat({Hex("F1 02 00 20"), AddrA(), AddrB()}));
    EXPECT_EQ(to.addr[0], kA);
    EXPECT_EQ(to.addr[1], kB);
    EXPECT_EQ(Decode(Cat({Hex("F1 40 00 10"), AddrB()})).addr[0], kB);
    // The byte is read as signed: FD gives -3, not 253.
    EXPECT_EQ(Decode(Hex("F1 21 00 01 FD")).result, -3);
    EXPECT_EQ(Decode(Hex("F1 11 00 01 00")).result, 0);
    // Only the first byte of a login answer is read.
    EXPECT_EQ(Decode(Hex("F1 13 00 03 FE 11 22")).result, -2);
}

TEST(WireDecode, Identities)
{
    // The payload is 76 bytes of identity, then algorithm, role and ten bytes of padding, 88 in
    // all. Algorithm and role differ here, 1 and 2, so swapping them would fail.
    KORD_WireMsg p = Decode(Cat({Hex("F1 41 00 58"), IdentityAbcd(), Hex("01 02"), Zeros(10)}));
    EXPECT_EQ(Bytes(p.prefix, p.prefix + 8), Text("nmq", 8));
    EXPECT_EQ(p.serial, kSerial);
    EXPECT_EQ(Did(p), Text("ABCD", 64));
    EXPECT_EQ(p.drwAlgo, 1);
    EXPECT_EQ(p.role, 2);

    // A 76-byte punch packet is accepted; algorithm and role count as 0.
    KORD_WireMsg shortPunch = Decode(Cat({Hex("F1 41 00 4C"), IdentityAbcd()}));
    EXPECT_EQ(shortPunch.drwAlgo, 0);
    EXPECT_EQ(shortPunch.role, 0);

    KORD_WireMsg mc = Decode(Cat({Hex("F1 32 00 50"), Text("nmq", 8), Hex("04 03 02 01 01 00 00 00"), Text("ABCD", 64)}));
    // The bytes 04 03 02 01 must give the same serial as 01 02 03 04 in the other messages, so
    // this type needs its own byte order.
    EXPECT_EQ(mc.serial, kSerial);
    EXPECT_EQ(mc.drwAlgo, 1);
    EXPECT_EQ(Did(mc), Text("ABCD", 64));

    // The id is 60 bytes wide here, which moves the flag word to payload offset 72 and the address
    // to 76.
    KORD_WireMsg req = Decode(Cat({Hex("F1 20 00 5C"), Text("nmq", 8), Zeros(4), Text("ABCD", 60), Hex("01 00 00 00"), AddrA()}));
    EXPECT_EQ(req.fast, 1);
    EXPECT_EQ(req.addr[0], kA);
    EXPECT_EQ(Did(req, 60), Text("ABCD", 60));

    // The address sits 4 bytes behind the identity, at payload offset 80.
    KORD_WireMsg lgn = Decode(Cat({Hex("F1 12 00 64"), IdentityAbcd(), Hex("03 03 00 0B"), AddrA(), Zeros(4)}));
    EXPECT_EQ(lgn.natType, 3);
    EXPECT_EQ(lgn.addr[0], kA);
    EXPECT_EQ(lgn.serial, kSerial);
}

TEST(WireDecode, RelayMessages)
{
    KORD_WireMsg list = Decode(Cat({Hex("F1 69 00 24 02 00 00 00"), AddrA(), AddrB()}));
    // Stops the test on a wrong count, before Relay is asked for entries that may not be there.
    ASSERT_EQ(list.relayCount, 2);
    EXPECT_EQ(list.Relay(0), kA);
    EXPECT_EQ(list.Relay(1), kB);
    // A negative count means no relays.
    EXPECT_EQ(Decode(Hex("F1 69 00 04 FF 00 00 00")).relayCount, 0);

    KORD_WireMsg port = Decode(Hex("F1 73 00 08 DE AD BE EF 9C 40 00 00"));
    EXPECT_EQ(port.magic, kMagic);
    // 9C 40 is 40000 with the high byte first; inside a socket address the same port is written 40
    // 9C.
    EXPECT_EQ(port.port, 40000);

    KORD_WireMsg rlyTo = Decode(Cat({Hex("F1 82 00 14"), AddrB(), Hex("DE AD BE EF")}));
    EXPECT_EQ(rlyTo.addr[0], kB);
    EXPECT_EQ(rlyTo.magic, kMagic);

    // Here the magic comes last, after the identity (76) and the address (16), for a payload of 96
    // or 60 in hex. In the relay packet and the ready notice below it comes first.
    KORD_WireMsg req = Decode(Cat({Hex("F1 80 00 60"), IdentityAbcd(), AddrB(), Hex("DE AD BE EF")}));
    EXPECT_EQ(req.addr[0], kB);
    EXPECT_EQ(req.magic, kMagic);
    EXPECT_EQ(Did(req), Text("ABCD", 64));

    KORD_WireMsg pkt = Decode(Cat({Hex("F1 83 00 54 DE AD BE EF"), IdentityAbcd(), Hex("01 01 00 00")}));
    EXPECT_EQ(pkt.magic, kMagic);
    EXPECT_EQ(pkt.serial, kSerial);
    EXPECT_EQ(pkt.bDevice, 1);
    EXPECT_EQ(pkt.drwAlgo, 1);

    // Four zero bytes stand between the magic and the identity, so the identity starts at payload
    // offset 8, against 4 in the relay packet.
    KORD_WireMsg notif = Decode(Cat({Hex("F1 74 00 54 DE AD BE EF 00 00 00 00"), IdentityAbcd()}));
    EXPECT_EQ(notif.magic, kMagic);
    EXPECT_EQ(Did(notif), Text("ABCD", 64));

    // Acknowledgements that carry anything at all are accepted; nothing in them is read.
    EXPECT_EQ(Decode(Hex("F1 81 00 02 AA BB")).type, MSG_RLY_REQ_ACK);
    EXPECT_EQ(Decode(Hex("F1 90 00 00")).type, MSG_SDEV_RUN);
    EXPECT_EQ(Decode(Cat({Hex("F1 91 00 10"), AddrA()})).addr[0], kA);
}

TEST(WireDecode, ChannelMessages)
{
    // After the subtype and channel comes a big-endian index, 12 34. The data length isn't sent:
    // it is the payload length less these 4 bytes, 7 - 4 = 3.
    KORD_WireMsg d = Decode(Hex("F1 D0 00 07 D1 02 12 34 61 62 63"));
    EXPECT_EQ(d.subType, 0xD1);
    EXPECT_EQ(d.channel, 2);
    EXPECT_EQ(d.index, 0x1234);
    ASSERT_EQ(d.dataLen, 3);
    EXPECT_EQ(std::memcmp(d.data, "abc", 3), 0);
    // A packet without data still decodes: the channel layer decides what it means.
    EXPECT_EQ(Decode(Hex("F1 D0 00 04 D1 00 00 01")).dataLen, 0);

    // The count, 00 02, and the indexes are big-endian 16-bit values, so the payload is 4 + 2 * 2
    // = 8 bytes.
    KORD_WireMsg a = Decode(Hex("F1 D1 00 08 D1 01 00 02 00 05 FF FF"));
    EXPECT_EQ(a.channel, 1);
    ASSERT_EQ(a.ackCount, 2);
    EXPECT_EQ(a.AckIndex(0), 5);
    EXPECT_EQ(a.AckIndex(1), 0xFFFF);

    KORD_WireMsg ack = Decode(Hex("F1 E1 00 04 02 00 00 00"));
    EXPECT_TRUE(ack.hasRole);
    EXPECT_EQ(ack.role, 2);
    // Both forms share type E1, so the presence of a role follows from the payload: 4 bytes carry
    // one, none means there is none.
    EXPECT_FALSE(Decode(Hex("F1 E1 00 00")).hasRole);
    EXPECT_EQ(Decode(Hex("F1 E2 00 04 01 00 00 00")).role, 1);
    EXPECT_EQ(Decode(Hex("F1 E3 00 04 02 00 00 00")).role, 2);
    EXPECT_EQ(Decode(Hex("F1 F0 00 00")).type, MSG_CLOSE);
}

struct MalformedCase {
    const char* name;
    Bytes datagram;
    // The limit is chosen by the caller, so each row names the one it is decoded under: handshake
    // or channel.
    size_t maxPayload;
    int expected;
};

TEST(WireDecode, MalformedDatagramsAreRefused)
{
    // 05 01 is 1281, and 4 + 1277 bytes really follow. The stated length is true, which leaves the
    // size limit as the reason to refuse.
    Bytes big = Cat({Hex("F1 D0 05 01 D1 00 00 00"), Zeros(1281 - 4)});
    // 05 9D is 1437: the 4 bytes of the channel header plus 1433 of data.
    Bytes hugeData = Cat({Hex("F1 D0 05 9D D1 00 00 00"), Zeros(1433)});  // 1433 data bytes
    // Rows are built so that the code tells which rule was broken. A hello answer that states 16
    // bytes and carries 15 is a length error; one that states 15 and carries 15 passes that check
    // and is too short for its type. An acknowledgement count must match exactly: the 4 bytes
    // behind it hold two indexes, so both 3 and 1 are refused. A relay count of 3 needs 4 + 48
    // bytes, more than the 36 present.
    const MalformedCase cases[] = {
        {"empty", {}, kMaxPayloadProto, WIRE_TOO_SHORT},
        {"three bytes", Hex("F1 00 00"), kMaxPayloadProto, WIRE_TOO_SHORT},
        {"bad magic", Hex("F2 00 00 00"), kMaxPayloadProto, WIRE_BAD_MAGIC},
        {"length says 16, carries 17", Cat({Hex("F1 01 00 10"), AddrA(), Zeros(1)}), kMaxPayloadProto, WIRE_BAD_LENGTH},
        {"length says 16, carries 15", Cat({Hex("F1 01 00 10"), Zeros(15)}), kMaxPayloadProto, WIRE_BAD_LENGTH},
        {"payload over the handshake limit", big, kMaxPayloadProto, WIRE_TOO_LONG},
        {"data over the channel limit", hugeData, kMaxPayloadChannel, WIRE_TOO_LONG},
        {"unknown type", Hex("F1 55 00 00"), kMaxPayloadProto, WIRE_UNKNOWN_TYPE},
        {"unlisted type 0x31", Hex("F1 31 00 00"), kMaxPayloadProto, WIRE_UNKNOWN_TYPE},
        {"short hello answer", Cat({Hex("F1 01 00 0F"), Zeros(15)}), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"empty P2P answer", Hex("F1 21 00 00"), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"short punch-to", Cat({Hex("F1 40 00 08"), Zeros(8)}), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"punch packet of 75", Cat({Hex("F1 41 00 4B"), Zeros(75)}), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"multicast search of 79", Cat({Hex("F1 32 00 4F"), Zeros(79)}), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"short relay port answer", Hex("F1 73 00 04 00 00 00 01"), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"short relay-to", Cat({Hex("F1 82 00 10"), AddrA()}), kMaxPayloadProto, WIRE_SHORT_PAYLOAD},
        {"relay list count 3 with 2 addresses", Cat({Hex("F1 69 00 24 03 00 00 00"), AddrA(), AddrB()}), kMaxPayloadProto,
         WIRE_BAD_COUNT},
        {"relay list count 127 with none", Hex("F1 69 00 04 7F 00 00 00"), kMaxPayloadProto, WIRE_BAD_COUNT},
        {"ack count 3 with 2 indexes", Hex("F1 D1 00 08 D1 01 00 03 00 05 00 06"), kMaxPayloadChannel, WIRE_BAD_COUNT},
        {"ack count 1 with 2 indexes", Hex("F1 D1 00 08 D1 01 00 01 00 05 00 06"), kMaxPayloadChannel, WIRE_BAD_COUNT},
        {"ack without count", Hex("F1 D1 00 02 D1 01"), kMaxPayloadChannel, WIRE_SHORT_PAYLOAD},
        {"data packet of 3", Hex("F1 D0 00 03 D1 00 00"), kMaxPayloadChannel, WIRE_SHORT_PAYLOAD},
        {"short keep-alive with role", Hex("F1 E2 00 01 01"), kMaxPayloadChannel, WIRE_SHORT_PAYLOAD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KORD_WireMsg m;
        // In the first row the size is 0 and data() may be null, so the decoder has to check the
        // size before it reads a byte.
        EXPECT_EQ(Wire_Decode(c.datagram.data(), c.datagram.size(), c.maxPayload, &m), c.expected);
    }
}

// The 64-byte multicast identity must be exactly 80 bytes at the handshake receiver; the decoder
// accepts a longer one (the receiver checks the size).
TEST(WireDecode, OversizedMulticastSearchReachesTheReceiver)
{
    // 51 is 81: the 80 bytes of the layout and one extra. The stated length matches what follows,
    // so this isn't a length error.
    Bytes d = Cat({Hex("F1 32 00 51"), Text("nmq", 8), Hex("00 00 00 00 01 00 00 00"), Text("ABCD", 64), Zeros(1)});
    KORD_WireMsg m;
    ASSERT_EQ(Wire_Decode(d.data(), d.size(), kMaxPayloadProto, &m), WIRE_OK);
    // The true payload size is passed on and not trimmed to 80, since the receiver's own check
    // relies on it.
    EXPECT_EQ(m.len, 81);
}

}  // namespace
