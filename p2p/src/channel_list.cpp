/*
 * Keeps packet nodes in doubly linked lists sorted by wrapping index, oldest at the head.
 * Insertion and lookup measure an index against both ends with drw_diff, settle what lies at or
 * beyond them at once, and otherwise walk from the nearer end. Nothing here locks, so callers must
 * serialize access.
 */
#include "channel_list.h"

#include <cstdlib>
#include <new>



int32_t drw_diff(uint32_t a, uint32_t b, uint32_t m) {
  const int64_t half = m / 2;
  int64_t d = int64_t(a) - int64_t(b);
  // A gap over half the modulus is taken the short way round: a=2, b=65534 gives -65532, which
  // folds to 4.
  if (a > b && d > half) d -= m;
  else if (a <= b && -d > half) d += m;
  return int32_t(d);
}

DRW_PacketNode* DRW_NewPacket(uint32_t index, uint32_t size) {
  auto* node = new (std::nothrow) DRW_PacketNode;
  if (!node) return nullptr;
  // calloc(0) may return null, which would pass for a failed allocation, so an empty packet still
  // gets one byte.
  node->data = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (!node->data) {
    delete node;
    return nullptr;
  }
  node->index = index;
  node->size = size;
  return node;
}

void DRW_FreePacket(DRW_PacketNode* node) {
  if (!node) return;
  std::free(node->data);
  delete node;
}

static void link_after(DRW_List& l, DRW_PacketNode* pos, DRW_PacketNode* n) {
  n->prev = pos;
  n->next = pos ? pos->next : l.head;
  if (n->next) n->next->prev = n;
  else l.tail = n;
  if (pos) pos->next = n;
  else l.head = n;
  l.count++;
  l.bytes += n->size;
}

int DRW_InsertOrdered(DRW_List& l, DRW_PacketNode* n) {
  const uint32_t m = l.modulus ? l.modulus : kDrwModulus;
  if (!l.head) {
    link_after(l, nullptr, n);
    return 1;
  }
  const int32_t third = int32_t(m / 3);
  const int32_t dh = drw_diff(n->index, l.head->index, m);
  const int32_t dt = drw_diff(n->index, l.tail->index, m);
  // Keeps head and tail at most a third of the index space apart (21845 of 65536), well below the
  // half at which drw_diff changes sign.
  if (dh > third || dt < -third) {
    DRW_FreePacket(n);
    return -1;
  }
  if (dh == 0 || dt == 0) {
    DRW_FreePacket(n);
    return 0;
  }
  if (dh < 0) {
    link_after(l, nullptr, n);
    return 1;
  }
  if (dt > 0) {
    link_after(l, l.tail, n);
    return 1;
  }
  // With head 10, tail 20 and index 17, dh is 7 and dt is -3; the sum 4 means the tail is nearer.
  if (dh + dt > 0) {
    // nearer the tail: walk backwards to the first node that x follows
    for (DRW_PacketNode* y = l.tail; y; y = y->prev) {
      const int32_t d = drw_diff(n->index, y->index, m);
      if (d == 0) break;
      if (d > 0) {
        link_after(l, y, n);
        return 1;
      }
    }
  } else {
    for (DRW_PacketNode* y = l.head; y; y = y->next) {
      const int32_t d = drw_diff(n->index, y->index, m);
      if (d == 0) break;
      if (d < 0) {
        link_after(l, y->prev, n);
        return 1;
      }
    }
  }
  DRW_FreePacket(n);
  return 0;
}

DRW_PacketNode* DRW_FindByIndex(const DRW_List& l, uint32_t x) {
  const uint32_t m = l.modulus ? l.modulus : kDrwModulus;
  if (!l.head) return nullptr;
  const int32_t dh = drw_diff(x, l.head->index, m);
  const int32_t dt = drw_diff(x, l.tail->index, m);
  if (dh < 0 || dt > 0) return nullptr;
  if (dt == 0) return l.tail;
  if (dh == 0) return l.head;
  if (dh + dt > 0) {
    for (DRW_PacketNode* y = l.tail; y; y = y->prev) {
      const int32_t d = drw_diff(x, y->index, m);
      if (d == 0) return y;
      // In sorted order no earlier node can match, so the index falls in a gap.
      if (d > 0) return nullptr;
    }
  } else {
    for (DRW_PacketNode* y = l.head; y; y = y->next) {
      const int32_t d = drw_diff(x, y->index, m);
      if (d == 0) return y;
      if (d < 0) return nullptr;
    }
  }
  return nullptr;
}

// The node must belong to this list and keep the size it was linked with, or count and bytes
// drift. It is not freed: the caller owns it and may insert it elsewhere.
void DRW_Unlink(DRW_List& l, DRW_PacketNode* n) {
  if (n->prev) n->prev->next = n->next;
  else l.head = n->next;
  if (n->next) n->next->prev = n->prev;
  else l.tail = n->prev;
  n->next = n->prev = nullptr;
  l.count--;
  l.bytes -= n->size;
}

DRW_PacketNode* DRW_PopHead(DRW_List& l) {
  DRW_PacketNode* n = l.head;
  if (n) DRW_Unlink(l, n);
  return n;
}

void DRW_ListClear(DRW_List& l) {
  while (DRW_PacketNode* n = DRW_PopHead(l)) DRW_FreePacket(n);
}


