// The string map and the rendezvous server table built on it.
#include "QV_LinkCore.h"
#include "servinfo.h"
#include "session.h"
#include "strmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks a string-keyed hash map that probes a short run of slots, then the per-device server
// records that the library keeps in such a map. The server table tests run in a fixture that
// starts and stops the library around each test, so the counts they expect begin at an empty
// table. They register ids through the library's calls and read the records back from gGlobal.
struct MapDeleter {
    // The stored values are addresses of test locals and vector elements, so the callback leaves
    // them alone; freeing them would corrupt the test's own storage.
    void operator()(StrMap* m) const { StrMap_FreeAllWith(m, [](void*) {}); }
};
using MapPtr = std::unique_ptr<StrMap, MapDeleter>;

TEST(StrMap, HashKnownAnswers)
{
    MapPtr m256(StrMap_New(256));
    MapPtr m512(StrMap_New(512));
    EXPECT_EQ(StrMap_Hash(m256.get(), "abc"), 212u);
    // The home slot depends on the capacity: 468 is 212 + 256, the same key with one more bit in
    // use. A table that grows must therefore place its keys anew.
    EXPECT_EQ(StrMap_Hash(m512.get(), "abc"), 468u);
    EXPECT_EQ(StrMap_Hash(m256.get(), ""), 0u);
}

// Keys that all hash to the same home slot, found by search.
std::vector<std::string> KeysWithHome(const StrMap* m, uint32_t home, size_t count)
{
    std::vector<std::string> keys;
    // The search has no upper bound, so home must be a slot that the hash can give at this
    // capacity.
    for (int i = 0; keys.size() < count; ++i) {
        std::string k = "k" + std::to_string(i);
        if (StrMap_Hash(m, k.c_str()) == home)
            keys.push_back(k);
    }
    return keys;
}

TEST(StrMap, PutGetRemove)
{
    MapPtr m(StrMap_New(256));
    int a = 1, b = 2;
    ASSERT_EQ(StrMap_Put(m.get(), "a", &a), 0);
    ASSERT_EQ(StrMap_Put(m.get(), "b", &b), 0);
    void* v = nullptr;
    EXPECT_EQ(StrMap_Get(m.get(), "a", &v), 0);
    EXPECT_EQ(v, &a);
    EXPECT_EQ(StrMap_Get(m.get(), "c", &v), kStrMapMissing);
    // v still held &a from the hit above, so this shows that a miss overwrites the output with
    // null.
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(StrMap_Remove(m.get(), "a"), 0);
    EXPECT_EQ(StrMap_Remove(m.get(), "a"), kStrMapMissing);
    // Two puts and one successful removal leave 1; the failed second removal must not lower the
    // count again.
    EXPECT_EQ(m->count, 1);
    // Keys are compared whole: a prefix is another key.
    EXPECT_EQ(StrMap_Get(m.get(), "bb", &v), kStrMapMissing);
}

TEST(StrMap, RemovalInsideAProbeRunKeepsLaterKeysVisible)
{
    MapPtr m(StrMap_New(256));
    auto keys = KeysWithHome(m.get(), 10, 3);
    // The reference matters: the stored value is the address of the vector element, which a
    // by-value loop variable would not give.
    for (auto& k : keys)
        ASSERT_EQ(StrMap_Put(m.get(), k.c_str(), &k), 0);
    ASSERT_EQ(StrMap_Remove(m.get(), keys[1].c_str()), 0);
    void* v = nullptr;
    // The third key shares home 10 with the removed one, so the lookup must not take the freed
    // slot for the end of the run.
    EXPECT_EQ(StrMap_Get(m.get(), keys[2].c_str(), &v), 0);
    EXPECT_EQ(v, &keys[2]);
}

TEST(StrMap, FullProbeRunDoublesTheTable)
{
    MapPtr m(StrMap_New(256));
    // Nine keys with one home slot: the ninth cannot sit within 8 slots of it.
    auto keys = KeysWithHome(m.get(), 250, 9);  // the run wraps around the end of the array too
    // Eight keys fill the whole run of home 250: slots 250 to 255, then 0 and 1.
    for (size_t i = 0; i < 8; ++i)
        ASSERT_EQ(StrMap_Put(m.get(), keys[i].c_str(), &keys[i]), 0);
    EXPECT_EQ(m->capacity, 256);
    // The slot search only reports the full run; it is the put below that grows the table and
    // tries again.
    EXPECT_EQ(StrMap_FindSlot(m.get(), keys[8].c_str()), kStrMapFull);
    ASSERT_EQ(StrMap_Put(m.get(), keys[8].c_str(), &keys[8]), 0);
    // A lower bound, since keys that collided at 256 slots may still crowd one run at 512 and
    // force another doubling.
    EXPECT_GE(m->capacity, 512);
    for (auto& k : keys) {
        void* v = nullptr;
        EXPECT_EQ(StrMap_Get(m.get(), k.c_str(), &v), 0) << k;
        EXPECT_EQ(v, &k);
    }
}

TEST(StrMap, HalfFullTableDoublesBeforeTheNextInsert)
{
    MapPtr m(StrMap_New(256));
    std::vector<std::string> keys;
    // All 129 names exist before the first put, because a later push_back could move the strings
    // and leave the map with stale addresses.
    for (int i = 0; i < 129; ++i)
        keys.push_back("dev" + std::to_string(i));
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(StrMap_Put(m.get(), keys[i].c_str(), &keys[i]), 0);
    ASSERT_EQ(m->count, 128);
    // Forced collisions may already have doubled it; otherwise the 129th key does.
    int before = m->capacity;
    ASSERT_EQ(StrMap_Put(m.get(), keys[128].c_str(), &keys[128]), 0);
    // At 256 slots the 128 entries are exactly half, so the next put doubles to 512. A table that
    // collisions had already taken to 512 has room up to 256 entries and stays as it is.
    EXPECT_EQ(m->capacity, before == 256 ? 512 : before);
    EXPECT_LE(m->count, m->capacity / 2);
    for (auto& k : keys) {
        void* v = nullptr;
        EXPECT_EQ(StrMap_Get(m.get(), k.c_str(), &v), 0) << k;
    }
}

class ServTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override { QV_DeInitialize(); }

    // Returns a copy, so callers can read the record after gLock is released. A missing id fails
    // the test and yields a default record instead of a null dereference.
    ServInfoRecord Record(const char* did)
    {
        std::lock_guard<std::mutex> lock(gLock);
        ServInfoRecord* r = KORD_ServTable_Find(gGlobal.pServInfoMap, did);
        EXPECT_NE(r, nullptr);
        return r ? *r : ServInfoRecord{};
    }
};

TEST_F(ServTable, ArgumentChecks)
{
    EXPECT_EQ(QV_SetServInfo(nullptr, "10.0.0.1"), QV_ERR_BAD_ARG);
    EXPECT_EQ(QV_SetServInfo("D", nullptr), QV_ERR_BAD_ARG);
    // Ids are kept whole: 63 characters fit, 64 are refused.
    EXPECT_EQ(QV_SetServInfo(std::string(63, 'a').c_str(), "10.0.0.1"), 0);
    EXPECT_EQ(QV_SetServInfo(std::string(64, 'a').c_str(), "10.0.0.1"), QV_ERR_BAD_ARG);
    // A list that cannot fit the wrapped text is refused rather than cut.
    EXPECT_EQ(QV_SetServInfo("D", std::string(252, '1').c_str()), QV_ERR_BAD_ARG);
    // Only the 63-character id was accepted; the refused calls must not leave a record behind.
    EXPECT_EQ(gGlobal.pServInfoMap->count, 1);
}

TEST_F(ServTable, ServerListsBecomeAddresses)
{
    struct Case {
        std::string list;
        std::vector<uint32_t> ips;       // three entries, 0 = unused
        std::vector<std::string> hosts;  // the texts as kept
    };
    const Case cases[] = {
        {"10.0.0.1,10.0.0.2", {MakeIp(10, 0, 0, 1), MakeIp(10, 0, 0, 2), 0}, {"10.0.0.1", "10.0.0.2", ""}},
        {"a,b,c,d", {0, 0, 0}, {"a", "b", "c"}},
        {"10.0.0.1;10.0.0.2", {MakeIp(10, 0, 0, 1), 0, 0}, {"10.0.0.1", "", ""}},
        {"", {0, 0, 0}, {"", "", ""}},
        {",,10.0.0.3", {0, 0, MakeIp(10, 0, 0, 3)}, {"", "", "10.0.0.3"}},
        // Names and broken addresses never become 255.255.255.255: the entry stays unused.
        {"server.example,255.255.255.255x,1.2.3", {0, 0, 0}, {"server.example", "255.255.255.255x", "1.2.3"}},
        {std::string(50, '9'), {0, 0, 0}, {std::string(39, '9'), "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_EQ(QV_SetServInfo("DEV", c.list.c_str()), 0);
        ServInfoRecord r = Record("DEV");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.Addr[i].ip, c.ips[i]) << i;
            if (c.ips[i]) {
                EXPECT_EQ(r.Addr[i].port, 60722);
            }
            EXPECT_EQ(std::string(r.szHost[i]), c.hosts[i]) << i;
        }
    }
}

TEST_F(ServTable, ReRegistrationUpdatesInPlace)
{
    ASSERT_EQ(QV_SetServInfo("DEV", "10.0.0.1"), 0);
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Plants a handle to see whether it survives the second registration. The inner block ends
        // the lock first, because Record takes gLock itself and a std::mutex can't be locked twice
        // by one thread.
        KORD_ServTable_Find(gGlobal.pServInfoMap, "DEV")->nSessionHandle = 7;
    }
    ASSERT_EQ(QV_SetServInfo("DEV", "10.0.0.9"), 0);
    EXPECT_EQ(gGlobal.pServInfoMap->count, 1);
    ServInfoRecord r = Record("DEV");
    EXPECT_EQ(r.Addr[0].ip, MakeIp(10, 0, 0, 9));
    EXPECT_EQ(r.nSessionHandle, 7);
}

TEST_F(ServTable, NewRecordHasNoSession)
{
    ASSERT_EQ(QV_SetServInfo("NEW", "10.0.0.1"), 0);
    EXPECT_EQ(Record("NEW").nSessionHandle, 0xFFFF);
}

TEST_F(ServTable, ParserWithoutTerminatorFailsAndLeavesNoRecord)
{
    // Calls the inner function with raw text instead of going through QV_SetServInfo.
    EXPECT_EQ(KORD_SetServInfo("X", "p=10.0.0.1"), -2);
    std::lock_guard<std::mutex> lock(gLock);
    EXPECT_EQ(KORD_ServTable_Find(gGlobal.pServInfoMap, "X"), nullptr);
}

TEST_F(ServTable, ManyDevicesSurviveGrowth)
{
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(QV_SetServInfo(("camera-" + std::to_string(i)).c_str(), "10.0.0.1"), 0);
    // With at most half the slots in use, 300 records need at least 600 slots.
    EXPECT_EQ(gGlobal.pServInfoMap->count, 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(QV_Connect_Break_By(("camera-" + std::to_string(i)).c_str()), 0);
}

}  // namespace
