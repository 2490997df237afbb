// StrMap: a string-keyed open-addressing hash map. A key lives at most 7 slots behind its home
// slot; the slot array doubles before it is more than half full. The map does not own its keys
// (callers point them at memory that lives as long as the entry, usually inside the value) and
// owns its values only for StrMap_FreeAll. No lock of its own: callers serialise access.
#pragma once

#include <cstdint>

struct StrMapSlot {
    const char* key;
    uint32_t inUse;  // 1 used, 0 empty
    void* value;
};

struct StrMap {
    int32_t capacity;
    int32_t count;
    StrMapSlot* slots;
};

constexpr int kStrMapProbe = 8;
constexpr int kStrMapFull = -2;
constexpr int kStrMapMissing = -3;

// A new map with capacity slots (a power of two is not required), or nullptr.
StrMap* StrMap_New(int32_t capacity);
// Frees every used slot's value with free(), then the slots and the map.
void StrMap_FreeAll(StrMap* map);
// With a deleter for values that are not malloc'd.
void StrMap_FreeAllWith(StrMap* map, void (*freeValue)(void*));

uint32_t StrMap_Hash(const StrMap* map, const char* key);
// Slot index to store key in, or kStrMapFull.
int StrMap_FindSlot(const StrMap* map, const char* key);
// 0, or -1 when memory ran out (the map is then unchanged). Callers insert absent keys only.
int StrMap_Put(StrMap* map, const char* key, void* value);
// 0, or -1 when memory ran out (the map is then unchanged).
int StrMap_Rehash(StrMap* map);
// 0 with *value, or kStrMapMissing with *value = nullptr.
int StrMap_Get(const StrMap* map, const char* key, void** value);
// 0, or kStrMapMissing.
int StrMap_Remove(StrMap* map, const char* key);
