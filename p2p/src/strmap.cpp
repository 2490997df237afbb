/*
 * Hashes a key to a home slot, then looks at no more than kStrMapProbe slots from there, wrapping
 * at the end of the array. StrMap_Put calls StrMap_Rehash until StrMap_FindSlot offers a slot, and
 * StrMap_Rehash refills the larger array through StrMap_Put, so the two can nest. Growth moves
 * entries, so a slot index or slot pointer must not be kept across a put.
 */
#include "strmap.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Crc32Table {
    uint32_t v[256];
    // Entry i is the CRC-32 remainder of the single byte i. For i = 128, seven shifts bring the
    // bit down to 1 and the eighth step yields 0xEDB88320.
    constexpr Crc32Table() : v()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            v[i] = c;
        }
    }
};
constexpr Crc32Table kCrc;

// Index of the slot holding key within its probe run, or -1.
int Locate(const StrMap* map, const char* key)
{
    uint32_t i = StrMap_Hash(map, key);
    for (int n = 0; n < kStrMapProbe; ++n) {
        const StrMapSlot& s = map->slots[i];
        // Empty slots do not end the search: a removal may have left a hole in the run.
        if (s.inUse && std::strcmp(s.key, key) == 0)
            return int(i);
        i = (i + 1) % uint32_t(map->capacity);
    }
    return -1;
}

}  // namespace

StrMap* StrMap_New(int32_t capacity)
{
    if (capacity < 1)
        return nullptr;
    auto* map = static_cast<StrMap*>(std::calloc(1, sizeof(StrMap)));
    if (!map)
        return nullptr;
    map->slots = static_cast<StrMapSlot*>(std::calloc(size_t(capacity), sizeof(StrMapSlot)));
    if (!map->slots) {
        std::free(map);
        return nullptr;
    }
    map->capacity = capacity;
    return map;
}

// Keys are not read here, so they may live inside the values being freed. freeValue is not called
// for a null value.
void StrMap_FreeAllWith(StrMap* map, void (*freeValue)(void*))
{
    if (!map)
        return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        if (map->slots[i].inUse && map->slots[i].value)
            freeValue(map->slots[i].value);
    }
    std::free(map->slots);
    std::free(map);
}

void StrMap_FreeAll(StrMap* map)
{
    StrMap_FreeAllWith(map, std::free);
}

uint32_t StrMap_Hash(const StrMap* map, const char* key)
{
    // The CRC starts at 0 and has no final inversion, so an empty key stays 0 through all the
    // mixing and lands in slot 0.
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
        h = kCrc.v[(h ^ *p) & 0xFF] ^ (h >> 8);
    h += h << 12;
    h ^= h >> 22;
    h += h << 4;
    h ^= h >> 9;
    h += h << 10;
    h ^= h >> 2;
    h += h << 7;
    h ^= h >> 12;
    h = (h >> 3) * 2654435761u;
    return h % uint32_t(map->capacity);
}

int StrMap_FindSlot(const StrMap* map, const char* key)
{
    // With 16 slots this reports full once 8 are used, even for a key that is already present.
    if (map->count >= map->capacity / 2)
        return kStrMapFull;
    uint32_t i = StrMap_Hash(map, key);
    for (int n = 0; n < kStrMapProbe; ++n) {
        const StrMapSlot& s = map->slots[i];
        if (!s.inUse || std::strcmp(s.key, key) == 0)
            return int(i);
        i = (i + 1) % uint32_t(map->capacity);
    }
    return kStrMapFull;
}

int StrMap_Rehash(StrMap* map)
{
    if (map->capacity > INT32_MAX / 2)
        return -1;
    int32_t newCap = map->capacity * 2;
    auto* fresh = static_cast<StrMapSlot*>(std::calloc(size_t(newCap), sizeof(StrMapSlot)));
    if (!fresh)
        return -1;
    // This copy of the header keeps the old array reachable, so a failed refill can be rolled
    // back.
    StrMap old = *map;
    map->slots = fresh;
    map->capacity = newCap;
    map->count = 0;
    for (int32_t i = 0; i < old.capacity; ++i) {
        if (!old.slots[i].inUse)
            continue;
        // The put may itself rehash and replace map->slots, which is why the failure path frees
        // map->slots and not fresh.
        if (StrMap_Put(map, old.slots[i].key, old.slots[i].value) != 0) {
            // Could not place every key even after doubling: keep the map as it was.
            std::free(map->slots);
            *map = old;
            return -1;
        }
    }
    std::free(old.slots);
    return 0;
}

int StrMap_Put(StrMap* map, const char* key, void* value)
{
    int slot;
    while ((slot = StrMap_FindSlot(map, key)) == kStrMapFull) {
        if (StrMap_Rehash(map) != 0)
            return -1;
    }
    StrMapSlot& s = map->slots[slot];
    if (!s.inUse)
        ++map->count;
    s.key = key;
    s.value = value;
    s.inUse = 1;
    return 0;
}

int StrMap_Get(const StrMap* map, const char* key, void** value)
{
    int i = Locate(map, key);
    *value = i < 0 ? nullptr : map->slots[i].value;
    return i < 0 ? kStrMapMissing : 0;
}

int StrMap_Remove(StrMap* map, const char* key)
{
    int i = Locate(map, key);
    if (i < 0)
        return kStrMapMissing;
    // The value is dropped without being freed; a caller that owns it must fetch it first.
    map->slots[i] = StrMapSlot{nullptr, 0, nullptr};
    --map->count;
    return 0;
}
