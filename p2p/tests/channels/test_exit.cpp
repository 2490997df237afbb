// A process that exits without de-initialising the library, with sessions open, readers waiting
// on them and a connect under way (a host's crash path, a killed test), exits normally instead of
// aborting or hanging.
#include "QV_LinkCore.h"
#include "session.h"
#include "session_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(Exit, WithoutDeInitialiseTheProcessEndsNormally)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QV_Initialize();
            const auto bytes = seededBytes(64 * 1024, 3);
            for (uint8_t algo : {0, 1}) {
                const SessionPair p = openSessionPair(algo);
                QV_SendWithChannel(p.a, 1, bytes.data(), int32_t(bytes.size()));
                // Readers that come straight back into their wait, as a device library's do:
                // one blocked on a channel, one waiting for data of any session.
                std::thread([h = p.a] {
                    uint8_t buf[64];
                    for (;;) {
                        int32_t len = sizeof buf;
                        QV_Recv2(h, buf, &len, 10);
                    }
                }).detach();
                std::thread([] {
                    for (uint32_t count = 0;;)
                        QV_WaitForData(&count, 10);
                }).detach();
            }
            // A connect that is still trying (its handshake receiver runs) when the process ends.
            QV_SetServInfo("EXIT-1", "127.0.0.1");
            std::thread([] { QV_Connect("EXIT-1", 0, 30, QV_CONNECT_P2P, nullptr); }).detach();
            auto records = [] {
                int n = 0;
                for (const auto& s : gSession)
                    n += s.skt.load() != kSktFree;
                return n;
            };
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (records() < 5 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
