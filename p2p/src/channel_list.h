// Packet nodes and the index-ordered packet lists of the reliable channels.
#pragma once

#include <cstdint>



// Channel packet indexes wrap at 16 bits.
constexpr uint32_t kDrwModulus = 65536;

// Signed difference a - b of two packet indexes, folded into (-M/2, M/2].
int32_t drw_diff(uint32_t a, uint32_t b, uint32_t modulus = kDrwModulus);

struct DRW_PacketNode {
  uint32_t index = 0;
  uint32_t size = 0;
  uint8_t* data = nullptr;  // owned, exactly size bytes
  // 0 = never sent; tick (ms) of the first sending; kSentAgain once sent a second time.
  uint32_t sentTick = 0;
  DRW_PacketNode* next = nullptr;
  DRW_PacketNode* prev = nullptr;
};
constexpr uint32_t kSentAgain = 0xFFFFFFFFu;

struct DRW_List {
  DRW_PacketNode* head = nullptr;
  DRW_PacketNode* tail = nullptr;
  uint32_t count = 0;
  uint32_t bytes = 0;
  uint32_t modulus = kDrwModulus;
};

// A node with a zeroed data block of size bytes; nullptr when memory runs out.
DRW_PacketNode* DRW_NewPacket(uint32_t index, uint32_t size);
void DRW_FreePacket(DRW_PacketNode* node);

// 1 inserted; 0 the index is already there; -1 outside the acceptance range. On 0 and -1 the
// node is freed.
int DRW_InsertOrdered(DRW_List& list, DRW_PacketNode* node);
DRW_PacketNode* DRW_FindByIndex(const DRW_List& list, uint32_t index);
void DRW_Unlink(DRW_List& list, DRW_PacketNode* node);
// Unlinks the head and returns it (nullptr for an empty list).
DRW_PacketNode* DRW_PopHead(DRW_List& list);
// Frees every node and leaves the list empty.
void DRW_ListClear(DRW_List& list);


