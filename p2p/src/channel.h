// Reliable channels: four ordered byte streams per session over the session's UDP socket.
//
// Written bytes are cut into numbered packets of up to 1024 bytes (MSG_DRW), acknowledged by the
// peer (MSG_DRW_ACK), sent again when they seem lost and handed to the reader in index order.
// Two machineries drive them, picked once when the channels start from the byte the peer
// announced in the handshake (nDRWAlgoRemote): 0 the origin variant (40 ms send rounds), any
// other value the paced variant (a send pump every 1 to 8 ms).
//
// Every piece of channel state is touched only under gLock.
#pragma once

#include "channel_list.h"
#include "send.h"
#include "session.h"
#include "wire.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kDrwWindowMax = 110;
constexpr uint32_t kDrwRecvLimit = 131072;  // unread bytes beyond which only the awaited packet gets in
constexpr uint32_t kDrwSendQueueMax = kDrwModulus / 3;  // packets the ordered insert can hold
// Pending acknowledgements beyond which one goes out at once.
constexpr uint16_t kAckThresholdOrigin = 78;
constexpr uint16_t kAckThresholdPaced = 16;

struct DRW_Channel {
    DRW_List SendQueue;  // cut from written bytes, not yet eligible for sending
    DRW_List ReadyList;  // to be sent (first time or again)
    DRW_List SentList;   // sent, not yet acknowledged
    DRW_List RecvList;   // received, not yet read (out-of-order ones included)
    uint16_t nNextSendIndex = 0;
    uint16_t nNextRecvIndex = 0;
    uint8_t WriteBuf[kDrwMaxData]{};
    uint16_t nWriteFill = 0;
    uint8_t ReadBuf[kDrwMaxDataIn]{};
    uint16_t nReadPos = 0;
    uint16_t nReadLen = 0;
    uint16_t AckIndex[kDrwMaxAckCount + 1]{};
    uint16_t nAckCount = 0;
    uint16_t nWindow = 0;
    uint32_t tGapStart = 0;  // KORD_NowSec() at which a reader began to wait for a missing packet
    uint32_t tHoleAck = 0;   // origin variant: KORD_TickMs() of the last look that found a hole, 0 none
    // A frame that a framed read has taken out of the stream in part (head first): it stays here
    // until it is whole, so a frame larger than the receive buffer still gets through.
    std::vector<uint8_t> FrameBuf;
};

// Starts the channels of a session that has just opened (connect, listen or KORD_OpenSession):
// clears bClosing, gives each channel fresh state, fixes the variant that nDRWAlgoRemote selects
// (bPacedChannels) and starts the receive and send threads with it. Call without gLock.
void KORD_StartChannels(int h);

// Opens a session on a socket that is already bound, toward a peer whose address is known,
// without any handshake: reserves a record, takes ownership of skt and starts the channels.
// nDRWAlgoRemote selects the variant as the peer's announcement would. Returns the handle or a
// QV_ERR code (the socket is closed on failure). Internal: tests and tools only.
int KORD_OpenSession(int skt, const NetAddr& peer, uint8_t nDRWAlgoRemote, uint8_t bDevice);

using DRW_Clock = std::chrono::steady_clock;

// The keep-alive clock of a receive loop: when the next keep-alive falls due and how many went
// out unanswered. Channel data and acknowledgements restart it; keep-alive answers only clear the
// count.
struct DRW_KeepAlive {
    DRW_Clock::time_point due;
    int unanswered = 0;
};

// One valid datagram as the receive rule sees it.
struct DRW_Datagram {
    uint8_t type = 0;
    const uint8_t* payload = nullptr;
    size_t len = 0;
};

// --- shared by both variants (channel.cpp); callers hold gLock ---

// Queues size bytes as the channel's next packet; size or -1 when no node could be allocated.
int DRW_QueueChunk(DRW_Channel& c, const uint8_t* data, uint32_t size);
// Turns a partly filled WriteBuf into a packet; false (and the session ends) when out of memory.
bool DRW_FlushWriteBuf(KORD_Session& s, DRW_Channel& c);
// Moves packets from SendQueue to ReadyList while ReadyList and SentList hold fewer than limit.
void DRW_Refill(DRW_Channel& c, uint32_t limit);
void DRW_SendPacket(KORD_Session& s, int channel, const DRW_PacketNode& n);
void DRW_SendPendingAcks(KORD_Session& s, int channel, DRW_Channel& c);
// A keep-alive: MSG_ALIVE_EX with this side's role once roles are known, else MSG_ALIVE.
void DRW_SendKeepAlive(KORD_Session& s);
// The answer to a keep-alive: MSG_ALIVE_EX_ACK with this side's role to an extended keep-alive
// and, once roles are known, to a plain one; else MSG_ALIVE_ACK.
void DRW_SendKeepAliveAnswer(KORD_Session& s, bool extended);
void DRW_SendClose(KORD_Session& s);
// The device's re-announcement of a direct session (paced variant).
void DRW_SendP2pRdy(KORD_Session& s, const NetAddr& to);
// This side's role byte in extended keep-alives: 2 device, 1 client.
uint8_t DRW_OwnRole(const KORD_Session& s);

// True for a datagram with a valid head; *type and *payload/len describe it.
bool DRW_ParseDatagram(const uint8_t* buf, int size, uint8_t* type, const uint8_t** payload, size_t* len);

// A datagram from an address other than RemoteAddr may move the peer's address only when it
// fits this session: channel data for a channel below 4 with an index inside the receive window,
// or an acknowledgement of packets that are waiting for one.
bool DRW_FitsSession(KORD_Session& s, uint8_t type, const uint8_t* payload, size_t len);
// Silence of the peer's address before the paced variant lets the session follow it to another
// one: two keep-alive periods, which a live peer always fills. Before that, traffic from anywhere
// else is dropped, however well it fits: anyone who can reach the port and guess indexes could
// otherwise feed, free or redirect the data of a live session.
constexpr auto kPeerSilentForMove = std::chrono::milliseconds(2000);

// Received MSG_DRW; threshold is the number of pending indexes beyond which the acknowledgement
// goes out at once (78 origin, 16 paced).
void DRW_OnData(KORD_Session& s, const uint8_t* payload, size_t len, uint16_t threshold);
// Received MSG_DRW_ACK. Paced: measures the round trip into nPumpInterval and shrinks the window
// per packet presumed lost; origin: widens the window when one acknowledgement covers many.
void DRW_OnAck(KORD_Session& s, const uint8_t* payload, size_t len, bool paced);
// Handles one valid datagram from the peer, as both receive loops do: channel data and
// acknowledgements (which restart the loop's keep-alive clock: the origin variant sends one at its
// next idle pass, the paced one a second later; in the paced variant the packets an
// acknowledgement lets into the window go out at once), the peer's ready message, keep-alives and
// their answers, and close.
void DRW_OnDatagram(KORD_Session& s, const DRW_Datagram& d, DRW_KeepAlive& ka, bool paced);
constexpr auto kPacedAlivePeriod = std::chrono::milliseconds(1000);
constexpr auto kOriginAlivePeriod = std::chrono::milliseconds(2000);
// The keep-alive pass of a receive loop: when one is due, sends it and sets the next one a period
// later; the session times out when more than `unanswered` have gone out without an answer.
void DRW_KeepAlivePass(KORD_Session& s, DRW_KeepAlive& ka, DRW_Clock::duration period, int unanswered);

// One receive wait of a channel loop: waits until waitMs have passed for a valid datagram that
// ours(datagram, source) accepts. A datagram that breaks the receive rule, or that ours refuses,
// is dropped without effect and the wait goes on to its deadline. Returns the size of the
// accepted datagram (*d and *from describe it), 0 when the time passed, -1 after a receive error
// (the rest of the wait is slept, so that a failing socket keeps the loop's pace).
template <class Ours>
int DRW_WaitDatagram(int skt, uint8_t* buf, size_t size, NetAddr* from, int waitMs, DRW_Datagram* d, Ours&& ours)
{
    const auto until = DRW_Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - DRW_Clock::now()).count();
        if (left <= 0)
            return 0;
        const int got = KORD_RecvOne(skt, buf, size, from, int(left));
        if (got < 0) {
            std::this_thread::sleep_until(until);
            return -1;
        }
        if (got == 0)
            return 0;
        if (DRW_ParseDatagram(buf, got, &d->type, &d->payload, &d->len) && ours(*d, *from))
            return got;
    }
}
// Moves the first n packets of every channel's SentList back to ReadyList.
void DRW_ResendOldest(KORD_Session& s, uint32_t n);

// Ends the session with one end flag (sets it and bClosing).
inline void DRW_End(std::atomic<uint8_t>& flag, KORD_Session& s)
{
    flag = 1;
    s.bClosing = 1;
}

// --- the two variants ---
void recvDRWbyOriginAlgorithm(int h);
void sendDRWbyOriginAlgorithm(int h);
void recvDRWbyNewAlgorithm(int h);
void sendDRWbyNewAlgorithm(int h);
// One pass of the paced pump over the four channels; caller holds gLock.
void DRW_SendPump(KORD_Session& s);
// Paced variant: sends the channel's new packets that its window lets out now, by the pump's own
// rules, without the pump's other steps (window step, partial packet, acknowledgements); nothing
// while a packet awaits its resending (the pump sends it, and the new ones behind it). Called when
// packets become sendable between pumps: full packets written, window freed by an
// acknowledgement. The peer sees the same packets, only sooner. Nothing for the origin variant,
// whose rounds send runs of packets on their own clock. Caller holds gLock.
void DRW_SendAllowed(KORD_Session& s, int ch);
