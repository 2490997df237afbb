// Channel machinery without threads: packet lists, acceptance of data, acknowledgement
// processing, the paced pump's window, and what a foreign sender may do. Datagrams the code sends
// are caught on a loopback socket standing in for the peer.
#include "channel.h"
#include "session_pair.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

std::vector<uint32_t> indexes(const DRW_List& l)
{
    std::vector<uint32_t> v;
    // Follows the next links from the head, so the result shows the list's own order, not the
    // order of insertion.
    for (const DRW_PacketNode* n = l.head; n; n = n->next)
        v.push_back(n->index);
    return v;
}

DRW_PacketNode* packet(uint32_t index, uint32_t size = 10) { return DRW_NewPacket(index, size); }

TEST(ChannelList, WrappingIndexesStayInOrderWhateverTheInsertOrder)
{
    std::vector<uint32_t> order = {65534, 65535, 0, 1};
    // next_permutation covers all 24 orders only when it starts from the lowest one, here 0, 1,
    // 65534, 65535. The order expected of the list differs from that: 0 follows 65535 because
    // indexes wrap at 16 bits.
    std::sort(order.begin(), order.end());
    do {
        DRW_List l;
        for (uint32_t i : order)
            ASSERT_EQ(DRW_InsertOrdered(l, packet(i)), 1);
        EXPECT_EQ(indexes(l), (std::vector<uint32_t>{65534, 65535, 0, 1}));
        EXPECT_EQ(l.count, 4u);
        EXPECT_EQ(l.bytes, 40u);
        for (uint32_t i : order)
            EXPECT_NE(DRW_FindByIndex(l, i), nullptr);
        EXPECT_EQ(DRW_FindByIndex(l, 2), nullptr);
        EXPECT_EQ(DRW_FindByIndex(l, 65533), nullptr);
        DRW_ListClear(l);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ChannelList, DuplicatesAndFarIndexesAreRefused)
{
    DRW_List l;
    for (uint32_t i : {100u, 102u, 104u})
        ASSERT_EQ(DRW_InsertOrdered(l, packet(i)), 1);
    EXPECT_EQ(DRW_InsertOrdered(l, packet(102)), 0);
    // 21946 lies 21846 past the head and 21842 past the tail. The list answers -1 for such a
    // distance, apart from the 0 it gives for a duplicate, and the later insert of 103 shows that
    // neither refusal disturbed it.
    EXPECT_EQ(DRW_InsertOrdered(l, packet(100 + 21846)), -1);
    EXPECT_EQ(DRW_InsertOrdered(l, packet(103)), 1);
    EXPECT_EQ(indexes(l), (std::vector<uint32_t>{100, 102, 103, 104}));
    EXPECT_EQ(l.count, 4u);
    DRW_ListClear(l);
}

// A session record with channels and a socket whose peer is a loopback socket of the test.
struct Fixture : ::testing::Test {
    KORD_Session s;
    int peer = -1;

    void SetUp() override
    {
        uint16_t peerPort = 0, myPort = 0;
        // The peer socket is bound first because its port goes into RemoteAddr, where the code
        // under test sends. No thread runs on this record, so each test decides when anything
        // happens.
        peer = bindLoopbackSocket(&peerPort);
        s.skt = bindLoopbackSocket(&myPort);
        s.RemoteAddr = MakeAddr(MakeIp(127, 0, 0, 1), peerPort);
        for (auto& c : s.Channel)
            c = new DRW_Channel;
        s.nPumpInterval = 8;
    }
    void TearDown() override
    {
        for (auto& c : s.Channel) {
            // The queued packets are cleared through the channel's lists, so this has to come
            // before the channel itself is deleted.
            for (DRW_List* l : {&c->SendQueue, &c->ReadyList, &c->SentList, &c->RecvList})
                DRW_ListClear(*l);
            delete c;
        }
        close(s.skt.load());
        close(peer);
    }
    // Everything the code under test sent to the peer, by message type.
    std::vector<std::vector<uint8_t>> sent(uint8_t type)
    {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[2048];
        pollfd p{peer, POLLIN, 0};
        // Reads until the socket has been quiet for 20 ms. Each call empties the socket and drops
        // datagrams of other types, so asking for 0xD0 also throws away any 0xD1 waiting there.
        // The four header bytes are cut off: in the result, byte 1 is the channel and bytes 2 and
        // 3 are the index, high byte first.
        while (poll(&p, 1, 20) > 0) {
            const ssize_t n = recv(peer, buf, sizeof buf, 0);
            if (n >= 4 && buf[1] == type)
                out.emplace_back(buf + 4, buf + n);
        }
        return out;
    }
    DRW_Channel& ch(int i) { return *s.Channel[i]; }
    void data(uint8_t channel, uint16_t index, size_t size, uint16_t threshold = 78)
    {
        // Builds the payload as it looks behind the message header and hands it straight to the
        // receive code, without a socket. Index 300, for example, becomes the bytes 1 and 44.
        std::vector<uint8_t> p = {0xD1, channel, uint8_t(index >> 8), uint8_t(index)};
        p.resize(4 + size, 0xAB);
        DRW_OnData(s, p.data(), p.size(), threshold);
    }
    void ack(uint8_t channel, std::vector<uint16_t> idx, bool paced, int countDelta = 0)
    {
        // countDelta falsifies the count field only; the indexes carried stay as given. Two
        // indexes with +1 announce 3 and carry 2.
        std::vector<uint8_t> p = {0xD1, channel, uint8_t((idx.size() + countDelta) >> 8),
                                  uint8_t(idx.size() + countDelta)};
        for (uint16_t i : idx) {
            p.push_back(uint8_t(i >> 8));
            p.push_back(uint8_t(i));
        }
        DRW_OnAck(s, p.data(), p.size(), paced);
    }
    void sentPackets(int channel, std::vector<uint32_t> idx, uint32_t tick = 0)
    {
        // Puts packets into SentList as if they were in flight, without sending anything. The tick
        // is what the round trip is later measured from.
        for (uint32_t i : idx) {
            DRW_PacketNode* n = packet(i);
            n->sentTick = tick;
            DRW_InsertOrdered(ch(channel).SentList, n);
        }
    }
};

TEST_F(Fixture, DataIsAcknowledgedEveryTimeAndStoredOnce)
{
    ch(1).nNextRecvIndex = 10;
    data(1, 12, 100);
    data(1, 12, 100);  // duplicate
    data(1, 9, 100);   // delivered already
    data(1, 13, 0);    // no data: not even acknowledged
    // Three acknowledgements: two for 12 and one for 9. A packet that arrives again has to be
    // acknowledged again, since the first acknowledgement may be what got lost and the sender
    // would go on resending.
    EXPECT_EQ(ch(1).nAckCount, 3);
    EXPECT_EQ(indexes(ch(1).RecvList), (std::vector<uint32_t>{12}));
    EXPECT_EQ(ch(1).RecvList.bytes, 100u);
}

TEST_F(Fixture, AcknowledgementGoesOutAtOnceBeyondTheThreshold)
{
    for (uint16_t threshold : {uint16_t(78), uint16_t(16)}) {
        // Exactly threshold packets stay pending; one more sends the acknowledgement with all of
        // them. For 78 that is 79 indexes in 4 + 158 = 162 bytes, for 16 it is 17 indexes in 38
        // bytes.
        for (uint16_t i = 0; i < threshold; ++i)
            data(0, i, 10, threshold);
        EXPECT_TRUE(sent(0xD1).empty());
        data(0, threshold, 10, threshold);
        auto acks = sent(0xD1);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].size(), 4u + 2u * (threshold + 1u));
        EXPECT_EQ(ch(0).nAckCount, 0);
        // The second round starts again at index 0, so the stored packets of the first must go or
        // the new ones would count as duplicates.
        DRW_ListClear(ch(0).RecvList);
    }
}

TEST_F(Fixture, FullReceiveBufferTakesOnlyTheAwaitedPacket)
{
    for (uint16_t i = 1; i <= 129; ++i)
        data(2, i, 1024);  // 132096 bytes wait behind the missing packet 0
    // Read from the channel because it is not 129: the 79th arrival passes the default threshold
    // of 78 and clears the count, which leaves 50.
    const uint16_t acked = ch(2).nAckCount;
    // The refused packet must not be acknowledged either. The sender would free it on the
    // acknowledgement and the bytes would be gone for good.
    data(2, 130, 1024);
    EXPECT_EQ(ch(2).nAckCount, acked);
    EXPECT_EQ(DRW_FindByIndex(ch(2).RecvList, 130), nullptr);
    // Packet 0 has to get in although the buffer is full: nothing behind it can be read before it,
    // so refusing it would leave the buffer full forever.
    data(2, 0, 1024);
    EXPECT_NE(DRW_FindByIndex(ch(2).RecvList, 0), nullptr);
}

TEST_F(Fixture, LargestDataBlockIsAcceptedLargerDatagramsAreNot)
{
    data(0, 0, kDrwMaxDataIn);
    EXPECT_EQ(ch(0).RecvList.bytes, kDrwMaxDataIn);
    // Four bytes of message header, four of channel header, then one data byte more than allowed.
    // The length field agrees with the size, so only the size can be the ground for refusal.
    std::vector<uint8_t> d(4 + 4 + kDrwMaxDataIn + 1);
    d[0] = 0xF1;
    d[1] = 0xD0;
    d[2] = uint8_t((d.size() - 4) >> 8);
    d[3] = uint8_t(d.size() - 4);
    uint8_t type;
    const uint8_t* p;
    size_t len;
    EXPECT_FALSE(DRW_ParseDatagram(d.data(), int(d.size()), &type, &p, &len));
    d.pop_back();  // length field now one more than the datagram carries: truncated
    EXPECT_FALSE(DRW_ParseDatagram(d.data(), int(d.size()), &type, &p, &len));
}

TEST_F(Fixture, AcknowledgementFreesItsPacketAndResendsOlderOnes)
{
    sentPackets(0, {5, 6, 7, 8});
    // Packet 7 arrived while 5 and 6, sent before it, are unacknowledged, so they are presumed
    // lost and move back to ReadyList. Packet 8 was sent later and stays in flight.
    ack(0, {7}, false);
    EXPECT_EQ(indexes(ch(0).SentList), (std::vector<uint32_t>{8}));
    EXPECT_EQ(indexes(ch(0).ReadyList), (std::vector<uint32_t>{5, 6}));
}

TEST_F(Fixture, AcknowledgementOfAPacketNotYetSentFreesNothing)
{
    for (uint32_t i : {3u, 4u})
        DRW_InsertOrdered(ch(2).ReadyList, packet(i));  // refilled, never sent
    // Both packets wait in ReadyList without a send time, so no honest peer can have seen them. If
    // they were freed here, their bytes would never reach the peer.
    ack(2, {3, 4}, true);
    EXPECT_EQ(indexes(ch(2).ReadyList), (std::vector<uint32_t>{3, 4}));
    const std::vector<uint8_t> p = {0xD1, 2, 0, 1, 0, 3};
    EXPECT_FALSE(DRW_FitsSession(s, 0xD1, p.data(), p.size()));
    // The send time is what tells a packet waiting to be resent from one not yet sent. With it
    // set, the same acknowledgement frees 3, while 4 stays.
    ch(2).ReadyList.head->sentTick = KORD_TickMs();  // sent once, then put back for resending
    ack(2, {3}, true);
    EXPECT_EQ(indexes(ch(2).ReadyList), (std::vector<uint32_t>{4}));
}

TEST_F(Fixture, MalformedAcknowledgementsFreeNothing)
{
    sentPackets(3, {1, 2, 3});
    // The count must match the bytes carried exactly, in both directions. A mismatch drops the
    // whole acknowledgement, valid indexes included, but unlike a bad channel number it does not
    // end the session.
    ack(3, {1, 2}, false, +1);  // count says 3, two indexes carried
    ack(3, {1, 2}, false, -1);  // count says 1, two carried
    EXPECT_EQ(ch(3).SentList.count, 3u);
    EXPECT_FALSE(s.bPeerClosed.load());
}

TEST_F(Fixture, ProtocolErrorsEndTheSessionAsClosedByThePeer)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&)> send;
    } cases[] = {
        {"data for channel 4", [](Fixture& f) { f.data(4, 0, 10); }},
        {"acknowledgement for channel 4", [](Fixture& f) { f.ack(4, {0}, false); }},
        {"acknowledgement of 82 indexes", [](Fixture& f) { f.ack(0, std::vector<uint16_t>(82, 1), false); }},
    };
    for (auto& c : cases) {
        // Both flags are cleared before each case, as the one before has set them and would
        // otherwise make this one pass.
        s.bPeerClosed = 0;
        s.bClosing = 0;
        c.send(*this);
        EXPECT_TRUE(s.bPeerClosed.load() && s.bClosing.load()) << c.what;
    }
}

TEST_F(Fixture, OriginWindowWidensOnLargeAcknowledgements)
{
    std::vector<uint16_t> idx;
    for (uint16_t i = 0; i < 8; ++i)
        idx.push_back(i);
    ack(0, idx, false);  // 8 > 0.7 * 10
    EXPECT_EQ(ch(0).nWindow, 1);
    ch(0).nWindow = 100;
    // Index 0 repeated 78 times frees nothing, as SentList is empty: the number of indexes alone
    // widens the window, here from 100 to 110.
    idx.assign(78, 0);
    ack(0, idx, false);
    EXPECT_EQ(ch(0).nWindow, 110);
}

TEST_F(Fixture, PacedPumpKeepsUnacknowledgedPacketsWithinTheWindow)
{
    // With the window at 110 after the pump's step, packet 131 may leave when the oldest packet in
    // flight is 11 (120 back) but not when it is 10 (121 back). The window is set again each round
    // because the pump has changed it.
    for (uint32_t first : {10u, 11u}) {
        ch(0).nWindow = 109;  // the pump adds one
        DRW_ListClear(ch(0).SentList);
        std::vector<uint32_t> inFlight;
        for (uint32_t i = first; i <= 130; ++i)
            inFlight.push_back(i);
        // The current time makes these look freshly sent. The single data packet expected at the
        // end is 131 from the second round, so none of them may be sent again.
        sentPackets(0, inFlight, KORD_TickMs());
        DRW_InsertOrdered(ch(0).ReadyList, packet(131));
        DRW_SendPump(s);
        EXPECT_EQ(ch(0).ReadyList.count, first == 10 ? 1u : 0u) << "oldest in flight " << first;
        DRW_ListClear(ch(0).ReadyList);
    }
    EXPECT_EQ(sent(0xD0).size(), 1u);
}

TEST_F(Fixture, PacedRoundTripLowersThePumpIntervalOnlyForSingleSendings)
{
    // An acknowledgement of a packet sent more than once does not tell which sending it answers,
    // so no round trip is taken from it and the interval stays at 8.
    sentPackets(0, {1}, kSentAgain);
    ack(0, {1}, true);
    EXPECT_EQ(s.nPumpInterval.load(), 8u);
    // Sent 3 ms ago: the round trip is 3 + 1 plus however long the acknowledgement took to
    // handle, which the clock read right after it bounds.
    const uint32_t sentAt = KORD_TickMs() - 3;
    sentPackets(0, {2}, sentAt);
    ack(0, {2}, true);
    const uint32_t longest = KORD_TickMs() - sentAt + 1;
    // Handled within the same millisecond, the trip is 3 + 1 = 4, the lower bound. If the machine
    // stalls for 10 ms, longest is 14 or so and the bound becomes 8, the starting interval, which
    // a slow trip must not raise.
    EXPECT_GE(s.nPumpInterval.load(), 4u);
    EXPECT_LE(s.nPumpInterval.load(), std::min(longest, 8u));
}

TEST_F(Fixture, PacedWindowShrinksPerLossAndRecoversPerPump)
{
    ch(1).nWindow = 110;
    sentPackets(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, KORD_TickMs());
    // Acknowledging 1 moves 0 back, 3 moves 2, and so on up to 9 and 8. Each of the five losses
    // takes one from the window: 110 - 5 = 105.
    for (uint16_t i : {1, 3, 5, 7, 9})
        ack(1, {i}, true);  // each reveals one lost packet
    EXPECT_EQ(ch(1).nWindow, 105);
    // The lost packets are removed so that the five pumps have nothing to send and only their step
    // of one each shows, 105 back to 110.
    DRW_ListClear(ch(1).ReadyList);
    for (int i = 0; i < 5; ++i)
        DRW_SendPump(s);
    EXPECT_EQ(ch(1).nWindow, 110);
}

TEST_F(Fixture, ForeignTrafficFitsOnlyWhenItMatchesTheSession)
{
    // With 1000 awaited, 1001 is just ahead and 990 a late duplicate, so both fit, while 5000 is
    // too far ahead. Acknowledgements fit only if they name packets in flight, here 40 and 41 but
    // not 42. Keep-alive and close carry nothing to compare with the session, so they do not fit.
    ch(0).nNextRecvIndex = 1000;
    sentPackets(1, {40, 41});
    auto drw = [](uint8_t channel, uint16_t index) {
        return std::vector<uint8_t>{0xD1, channel, uint8_t(index >> 8), uint8_t(index), 1, 2, 3};
    };
    auto ackp = [](uint8_t channel, uint16_t count, std::vector<uint16_t> idx) {
        std::vector<uint8_t> p{0xD1, channel, uint8_t(count >> 8), uint8_t(count)};
        for (uint16_t i : idx) {
            p.push_back(uint8_t(i >> 8));
            p.push_back(uint8_t(i));
        }
        return p;
    };
    struct Case {
        uint8_t type;
        std::vector<uint8_t> payload;
        bool fits;
    } cases[] = {
        {0xD0, drw(0, 1001), true},
        {0xD0, drw(0, 990), true},
        {0xD0, drw(0, 5000), false},
        {0xD0, drw(4, 1001), false},
        {0xD1, ackp(1, 2, {40, 41}), true},
        {0xD1, ackp(1, 1, {42}), false},
        {0xD1, ackp(1, 3, {40, 41}), false},
        {0xD1, ackp(5, 1, {40}), false},
        {0xE0, {}, false},
        {0xF0, {}, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(DRW_FitsSession(s, c.type, c.payload.data(), c.payload.size()), c.fits)
            << "type " << int(c.type) << " size " << c.payload.size();
}


TEST_F(Fixture, PacedAcknowledgementSendsWhatItFreesWithoutWaitingForThePump)
{
    s.nDRWAlgoRemote = 1;
    s.bPacedChannels = 1;
    ch(0).nWindow = 110;
    std::vector<uint32_t> inFlight;
    for (uint32_t i = 0; i <= 120; ++i)
        inFlight.push_back(i);
    sentPackets(0, inFlight, KORD_TickMs());
    // Numbering goes on behind the 121 packets placed in flight, so the twenty chunks queued next
    // become 121 to 140.
    ch(0).nNextSendIndex = 121;
    const uint8_t chunk[kDrwMaxData] = {};
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(DRW_QueueChunk(ch(0), chunk, sizeof chunk), int(sizeof chunk));
    ch(0).nWriteFill = 5;  // a partial packet: only the pump cuts it
    ch(0).AckIndex[0] = 7;  // an acknowledgement of ours: only the pump sends it
    ch(0).nAckCount = 1;

    DRW_SendAllowed(s, 0);
    EXPECT_TRUE(sent(0xD0).empty()) << "121 in flight fill the window";

    // Acknowledges 0 to 16, which makes 17 the oldest in flight. The window then reaches 120 past
    // it, to 137, so 121 to 137 leave and three of the twenty chunks stay behind.
    std::vector<uint8_t> p = {0xD1, 0, 0, 17};
    for (uint16_t i = 0; i < 17; ++i) {
        p.push_back(0);
        p.push_back(uint8_t(i));
    }
    DRW_KeepAlive ka{};
    DRW_OnDatagram(s, DRW_Datagram{0xD1, p.data(), p.size()}, ka, true);
    std::vector<uint32_t> out;
    for (const auto& d : sent(0xD0))
        out.push_back(uint32_t(d[2] << 8 | d[3]));
    std::vector<uint32_t> freed;
    for (uint32_t i = 121; i < 138; ++i)
        freed.push_back(i);
    EXPECT_EQ(out, freed);
    // The pump raises the window, cuts the partial packet and sends pending acknowledgements.
    // Window, fill, count and pump tick are all unchanged, which shows that the packets left
    // without it.
    EXPECT_EQ(ch(0).nWindow, 110) << "no pump ran";
    EXPECT_EQ(ch(0).nWriteFill, 5);
    EXPECT_EQ(ch(0).nAckCount, 1);
    EXPECT_EQ(s.nLastPumpTick.load(), 0u);

    // After an acknowledgement, a packet awaiting its resending holds back the new ones behind it:
    // the pump sends them all, in order.
    ch(2).nWindow = 110;
    sentPackets(2, {2});
    DRW_InsertOrdered(ch(2).ReadyList, packet(3));
    // The send time marks 3 as a resending. Without it, 3 would be an ordinary unsent packet and
    // could leave at once with those behind it.
    ch(2).ReadyList.head->sentTick = KORD_TickMs();
    ch(2).nNextSendIndex = 4;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DRW_QueueChunk(ch(2), chunk, sizeof chunk), int(sizeof chunk));
    DRW_SendAllowed(s, 2);
    EXPECT_TRUE(sent(0xD0).empty());
    DRW_SendPump(s);
    out.clear();
    for (const auto& d : sent(0xD0))
        out.push_back(uint32_t(d[2] << 8 | d[3]));
    // The pump serves every channel and sent() does not filter by channel. Channel 0 adds nothing
    // because its window is full again: 138 would be 121 past the oldest, 17.
    EXPECT_EQ(out, (std::vector<uint32_t>{3, 4, 5, 6}));

    // The origin variant sends in its rounds only.
    s.bPacedChannels = 0;
    // Changes the first index from 0 to 17, a packet still in flight, so this acknowledgement
    // really frees room that a paced session would fill at once.
    p[5] = 17;
    DRW_OnDatagram(s, DRW_Datagram{0xD1, p.data(), p.size()}, ka, false);
    DRW_SendAllowed(s, 0);
    EXPECT_TRUE(sent(0xD0).empty());
}

// A paced session record whose channel threads never started: whatever reaches the peer, the
// write (or the test's own pump) sent.
struct PacedWrite : ::testing::Test {
    int peer = -1;
    int h = -1;

    void SetUp() override
    {
        ASSERT_EQ(QV_Initialize(), 0);
        uint16_t peerPort = 0, myPort = 0;
        peer = bindLoopbackSocket(&peerPort);
        std::lock_guard<std::mutex> lock(gLock);
        // gLock must be held for the reservation and stays held while the slot is filled in. The
        // record is a real one in gSession because QV_SendWithChannel finds its session by handle.
        h = KORD_ReserveSessionLocked();
        ASSERT_GE(h, 0);
        KORD_Session& s = gSession[h];
        s.RemoteAddr = MakeAddr(MakeIp(127, 0, 0, 1), peerPort);
        s.nDRWAlgoRemote = 1;
        s.bPacedChannels = 1;
        s.bConnected = 1;
        s.nPumpInterval = 8;
        for (auto& c : s.Channel) {
            c = new DRW_Channel;
            c->nWindow = kDrwWindowMax;
        }
        s.skt = bindLoopbackSocket(&myPort);
    }
    void TearDown() override
    {
        if (h >= 0) {
            std::lock_guard<std::mutex> lock(gLock);
            for (auto& c : gSession[h].Channel) {
                for (DRW_List* l : {&c->SendQueue, &c->ReadyList, &c->SentList, &c->RecvList})
                    DRW_ListClear(*l);
                delete c;
                // The slot outlives the test, so it must not keep a pointer to the deleted
                // channel. The lock is dropped before KORD_ReleaseSession is called below.
                c = nullptr;
            }
        }
        if (h >= 0)
            KORD_ReleaseSession(h);
        close(peer);
        QV_DeInitialize();
    }
    // The channel packets that reached the peer.
    std::vector<std::vector<uint8_t>> received()
    {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[2048];
        pollfd p{peer, POLLIN, 0};
        while (poll(&p, 1, 20) > 0) {
            const ssize_t n = recv(peer, buf, sizeof buf, 0);
            // Eight bytes are the message header plus the channel header, so callers may read
            // bytes 0 to 3 of each entry without a check.
            if (n >= 8 && buf[1] == 0xD0)
                out.emplace_back(buf + 4, buf + n);
        }
        return out;
    }
    void pump()
    {
        // gLock is not recursive, so a test must let go of it before it calls this.
        std::lock_guard<std::mutex> lock(gLock);
        DRW_SendPump(gSession[h]);
    }
};

TEST_F(PacedWrite, FullPacketsLeaveWithTheWriteThatMadeThem)
{
    // Two full packets and a tail of 100 bytes. The write reports all of it as taken, although the
    // tail stays in the channel until the pump.
    const std::vector<uint8_t> bytes = seededBytes(2 * kDrwMaxData + 100, 5);
    EXPECT_EQ(QV_SendWithChannel(h, 1, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));

    const auto first = received();
    ASSERT_EQ(first.size(), 2u);
    for (uint8_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i][1], 1);
        EXPECT_EQ(first[i][3], i);
        // With both ends given, std::equal compares lengths too, so each packet must hold exactly
        // kDrwMaxData bytes.
        EXPECT_TRUE(std::equal(first[i].begin() + 4, first[i].end(), bytes.begin() + i * kDrwMaxData,
                               bytes.begin() + (i + 1) * kDrwMaxData));
    }
    {
        std::lock_guard<std::mutex> lock(gLock);
        EXPECT_EQ(gSession[h].Channel[1]->nWriteFill, 100) << "the tail waits for the pump";
    }
    pump();
    const auto tail = received();
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].size(), 4u + 100);
}

// A packet presumed lost (sent once, back in ReadyList) keeps the pump's pace on the write path
// too: the write sends nothing ahead of it, the pump sends it and the new ones behind it, in order.
TEST_F(PacedWrite, WhatIsPresumedLostHoldsBackTheWriteUntilThePump)
{
    {
        // Sets up packet 0 in flight, 1 waiting to be resent and 2 as the next new index. The
        // block ends before the write so that the lock is free again.
        std::lock_guard<std::mutex> lock(gLock);
        DRW_Channel& c = *gSession[h].Channel[1];
        DRW_PacketNode* sentOnce = DRW_NewPacket(0, 10);
        sentOnce->sentTick = KORD_TickMs();
        DRW_InsertOrdered(c.SentList, sentOnce);
        DRW_PacketNode* presumedLost = DRW_NewPacket(1, 10);
        presumedLost->sentTick = KORD_TickMs();
        DRW_InsertOrdered(c.ReadyList, presumedLost);
        c.nNextSendIndex = 2;
    }
    const std::vector<uint8_t> bytes = seededBytes(2 * kDrwMaxData, 6);
    EXPECT_EQ(QV_SendWithChannel(h, 1, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    EXPECT_TRUE(received().empty());

    pump();
    std::vector<uint32_t> out;
    for (const auto& d : received())
        out.push_back(uint32_t(d[2] << 8 | d[3]));
    // The write's two packets are 2 and 3, behind the resent 1. Packet 0 is still in flight and
    // must not go out again.
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
