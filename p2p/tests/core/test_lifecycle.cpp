// Library lifecycle, handles and the diagnostic exports.
#include "QV_LinkCore.h"
#include "session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>

namespace {

// Each test starts uninitialised and calls QV_Initialize itself when it needs to. The teardown
// ignores the result because a test may end with the library already down, where QV_DeInitialize
// answers QV_ERR_NOT_INIT.
class Lifecycle : public ::testing::Test {
protected:
    void TearDown() override { QV_DeInitialize(); }
};

TEST_F(Lifecycle, VersionWorksInEveryState)
{
    EXPECT_EQ(QV_GetAPIVersion(), 0x03000B00u);
    ASSERT_EQ(QV_Initialize(), 0);
    // The same number as above in decimal: 0x03000000 is 50331648 and 0x0B00 is 2816, together
    // 50334464.
    EXPECT_EQ(QV_GetAPIVersion(), 50334464u);
}

TEST_F(Lifecycle, DeInitializeWithoutInitialize)
{
    EXPECT_EQ(QV_DeInitialize(), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_testStop(), 0);
}

TEST_F(Lifecycle, SecondInitializeKeepsState)
{
    ASSERT_EQ(QV_Initialize(), 0);
    ASSERT_EQ(QV_SetServInfo("DEV1", "10.0.0.1"), 0);
    StrMap* table = gGlobal.pServInfoMap;
    EXPECT_EQ(QV_Initialize(), 0);
    // The pointer shows that the table was not replaced, but an emptied table would pass too, so
    // the next check looks up the entry itself.
    EXPECT_EQ(gGlobal.pServInfoMap, table);
    EXPECT_EQ(QV_Connect_Break_By("DEV1"), 0);  // the registration survived
}

TEST_F(Lifecycle, ReinitialiseAfterDeInitialize)
{
    ASSERT_EQ(QV_Initialize(), 0);
    ASSERT_EQ(QV_SetServInfo("DEV1", "10.0.0.1"), 0);
    ASSERT_EQ(QV_DeInitialize(), 0);
    EXPECT_EQ(QV_SetServInfo("DEV1", "10.0.0.1"), QV_ERR_NOT_INIT);
    ASSERT_EQ(QV_Initialize(), 0);
    EXPECT_EQ(QV_Connect_Break_By("DEV1"), QV_ERR_NO_SERVER);  // a fresh table
    // Both result fields rest at 1 rather than 0, so a record that was merely zeroed would fail
    // here.
    for (const auto& s : gSession) {
        EXPECT_EQ(s.skt.load(), kSktFree);
        EXPECT_EQ(s.nP2PReqResult.load(), 1);
        EXPECT_EQ(s.nDevLgnResult.load(), 1);
    }
}

TEST_F(Lifecycle, ExportsRefuseWhileUninitialised)
{
    char buf[8];
    int32_t len = sizeof buf;
    EXPECT_EQ(QV_SetServInfo("D", "10.0.0.1"), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Connect("D", 0, 15, 0x03000007, nullptr), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Connect_Break_By("D"), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Listen("D", 0, 10), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Recv2(0, buf, &len, 0), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Close(0), QV_ERR_NOT_INIT);
    QV_SessionInfo info;
    EXPECT_EQ(QV_CheckSessionInfo(0, nullptr), QV_ERR_BAD_ARG);  // checked before anything else
    EXPECT_EQ(QV_CheckSessionInfo(0, &info), QV_ERR_NOT_INIT);
}

// Every handle-taking export refuses handles outside 0..127 and free records; QV_Close alone
// accepts a negative handle and does nothing.
TEST_F(Lifecycle, HandleRule)
{
    ASSERT_EQ(QV_Initialize(), 0);
    char buf[8] = {};
    uint8_t type = 0;
    // 128 is the first handle past the end, while 0 and 127 are in range but refused because
    // nothing has been reserved.
    for (int h : {128, 1000, -1, 0, 127}) {
        SCOPED_TRACE(h);
        int32_t len = sizeof buf;
        QV_SessionInfo info;
        EXPECT_EQ(QV_CheckSessionInfo(h, &info), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_Send(h, buf, 1, 0), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_SendWithChannel(h, 1, buf, 1), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_Recv(h, buf, &len, 1, &type), QV_ERR_BAD_HANDLE);
        // The receive calls take len by address and may change it, so each one gets the full
        // buffer size again.
        len = sizeof buf;
        EXPECT_EQ(QV_Recv2(h, buf, &len, 0), QV_ERR_BAD_HANDLE);
        len = sizeof buf;
        EXPECT_EQ(QV_RecvWithChannel(h, 1, buf, &len, 0, nullptr), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_GetP2PBufSizeUsedWithChannel(h, 1, 1), QV_ERR_BAD_HANDLE);
        EXPECT_EQ(QV_Close(h), h < 0 ? 0 : QV_ERR_BAD_HANDLE);
    }
}

TEST_F(Lifecycle, SessionInfoOfFailedCheckIsZeroed)
{
    ASSERT_EQ(QV_Initialize(), 0);
    QV_SessionInfo info;
    // The 0xAB fill proves that the zeros come from the failed call. The comparison covers every
    // byte of the struct, padding included.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(QV_CheckSessionInfo(5, &info), QV_ERR_BAD_HANDLE);
    QV_SessionInfo zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(Lifecycle, EndCodePrecedence)
{
    // Flags are added and never cleared, so each new one must outrank those before it. With all
    // four set, the local close wins over no memory, idle timeout and peer close.
    KORD_Session s;
    EXPECT_EQ(KORD_SessionEndCode(s), 0);
    s.bPeerClosed = 1;
    EXPECT_EQ(KORD_SessionEndCode(s), QV_ERR_PEER_CLOSED);
    s.bTimeout = 1;
    EXPECT_EQ(KORD_SessionEndCode(s), QV_ERR_IDLE_TIMEOUT);
    s.bNoMemory = 1;
    EXPECT_EQ(KORD_SessionEndCode(s), QV_ERR_NO_MEMORY);
    s.bLocalClosed = 1;
    EXPECT_EQ(KORD_SessionEndCode(s), QV_ERR_LOCAL_CLOSED);
}

TEST_F(Lifecycle, ReservationWrapsAndFills)
{
    ASSERT_EQ(QV_Initialize(), 0);
    int first;
    {
        // The caller holds gLock around KORD_ReserveSessionLocked; KORD_ReleaseSession is called
        // after the lock is dropped.
        std::lock_guard<std::mutex> lock(gLock);
        first = KORD_ReserveSessionLocked();
    }
    ASSERT_GE(first, 0);
    // Kept to show below that reusing the same record raises its generation, which tells the new
    // use from the old one.
    uint32_t gen = gSession[first].nGeneration.load();
    EXPECT_EQ(gSession[first].skt.load(), kSktReserved);
    KORD_ReleaseSession(first);
    EXPECT_EQ(gSession[first].skt.load(), kSktFree);

    std::vector<int> got;
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (int i = 0; i < kMaxSessions; ++i)
            got.push_back(KORD_ReserveSessionLocked());
        EXPECT_EQ(KORD_ReserveSessionLocked(), QV_ERR_NO_SESSION);
    }
    // The search starts behind the handle reserved last.
    EXPECT_EQ(got[0], (first + 1) % kMaxSessions);
    // A full circle ends where it began: with first = 0 the handles start at 1 and wrap round to 0
    // last.
    EXPECT_EQ(got.back(), first);
    EXPECT_GT(gSession[first].nGeneration.load(), gen);
    for (int h : got)
        KORD_ReleaseSession(h);
}

TEST_F(Lifecycle, TestStartWritesItsLine)
{
    testing::internal::CaptureStdout();
    int n = QV_testStart("abc");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "1 kord_testStart, pServArea=abc \n");
    // The return value is the number of characters written, counting the trailing space and the
    // newline.
    EXPECT_EQ(n, 33);
}

TEST_F(Lifecycle, LogPath)
{
    QV_SetLogPath(nullptr);  // ignored
    std::string longPath(300, 'x');
    QV_SetLogPath(longPath.c_str());
    // A path of 300 characters is cut to 255 and still ends in a terminator, since it is read back
    // here as a C string.
    EXPECT_EQ(std::string(gGlobal.szLogPath), std::string(255, 'x'));
    QV_DebugTrace("%s %d", "ignored", 1);
}

}  // namespace

namespace {

// Registration, look-ups and session queries from several threads while another thread
// initialises and de-initialises the library: every call answers with a code of its table and
// nothing crashes or races (this test also runs under ThreadSanitizer).
TEST(LifecycleConcurrency, CallsDuringInitAndDeInit)
{
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes; the two atomics are shared by
        // reference and outlive the threads, which are joined below.
        callers.emplace_back([t, &stop, &unexpected] {
            std::string id = "cam-" + std::to_string(t);
            QV_SessionInfo info;
            while (!stop.load()) {
                int a = QV_SetServInfo(id.c_str(), "10.0.0.1,10.0.0.2");
                int b = QV_Connect_Break_By(id.c_str());
                int c = QV_CheckSessionInfo(t, &info);
                // QV_ERR_NO_SERVER is allowed for b because a restart between the two calls leaves
                // a fresh table. c can't be 0, as no session is ever reserved.
                if ((a != 0 && a != QV_ERR_NOT_INIT) || (b != 0 && b != QV_ERR_NOT_INIT && b != QV_ERR_NO_SERVER) ||
                    (c != QV_ERR_BAD_HANDLE && c != QV_ERR_NOT_INIT))
                    unexpected.fetch_add(1);
            }
        });
    }
    // Only this thread starts and stops the library, so both calls must succeed in every round.
    // The pause lets the callers run while it is up.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(QV_Initialize(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(QV_DeInitialize(), 0);
    }
    // Must come before the joins, or the callers would loop forever.
    stop = true;
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
