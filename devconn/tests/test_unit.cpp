// Everything that needs no session: digests, argument checks and result codes of every export.
#include "Orvo_API.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes two lowercase digits per byte, high half first, so 0xd4 becomes "d4" and 16 bytes become
// 32 characters. The table below is lowercase too, since the strings are compared exactly.
std::string hex(const uint8_t* d, size_t n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) { s += k[d[i] >> 4]; s += k[d[i] & 15]; }
    return s;
}

// Gives APP_init a real callback to hold. It ignores its arguments and returns 0.
int32_t onMsg(const char*, uint32_t, const uint8_t*, uint32_t, const char*, uint32_t, void*) { return 0; }

}  // namespace

// MD5 appends one marker byte and an 8-byte length, then fills up to 64-byte blocks. 55 bytes just
// fit one block (55 + 1 + 8 = 64), while 56 need a second; 63, 64 and 65 do the same around the
// block size itself.
TEST(DevconnUnit, Md5KnownAnswers) {
    // RFC 1321 test suite, plus lengths around the 56-byte padding boundary.
    const struct { std::string in; const char* md5; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        // A failed call ends the test here, because out would hold no digest to compare. The empty
        // input must succeed: zero length is valid.
        ASSERT_EQ(UTI_md5(reinterpret_cast<const uint8_t*>(c.in.data()), int32_t(c.in.size()), out), 0);
        EXPECT_EQ(hex(out, 16), c.md5) << "input of " << c.in.size();
    }
    uint8_t out[16];
    // Each of these three calls has one bad argument: a null input with a non-zero length, a null
    // output, a negative length.
    EXPECT_EQ(UTI_md5(nullptr, 3, out), -1);
    EXPECT_EQ(UTI_md5(reinterpret_cast<const uint8_t*>("abc"), 3, nullptr), -1);
    EXPECT_EQ(UTI_md5(reinterpret_cast<const uint8_t*>("abc"), -1, out), -1);
}

// The calls carry no handle, so whether the library is initialised is state shared by the whole
// process. This test needs it uninitialised, which is why the other test must end with APP_uninit.
TEST(DevconnUnit, EveryExportRefusesBeforeInit) {
    uint8_t auth[32] = {};
    uint8_t data[64] = {};
    int32_t len = 0;
    // The version is answered without init and compared exactly, so a version change has to be
    // made here as well.
    EXPECT_EQ(APP_getAPIVersion(), 16781312);
    EXPECT_EQ(APP_setServInfo("CAM", "127.0.0.1"), APP_ERR_NOT_INIT);
    EXPECT_EQ(APP_connect("CAM", nullptr, 0, auth, 3, nullptr), APP_ERR_NOT_INIT);
    EXPECT_EQ(APP_disconnect("CAM"), APP_ERR_NOT_INIT);
    // The same call after init gets as far as APP_ERR_NOT_CONNECTED, so its arguments are valid
    // and only the missing init can refuse it here.
    EXPECT_EQ(APP_send("CAM", nullptr, 0x100, data, 4, 127), APP_ERR_NOT_INIT);
    EXPECT_EQ(APPT_send("CAM", data, 4, 0), APP_ERR_NOT_INIT);
    EXPECT_EQ(APPT_recv("CAM", data, &len, 0, nullptr), APP_ERR_NOT_INIT);
    // Starting a LAN search has its own error code, while stopping one that never started counts
    // as success.
    EXPECT_EQ(APP_LANSearchStart(nullptr, 0), APP_ERR_LAN_NOT_INIT);
    EXPECT_EQ(APP_LANSearchStop(), 0);
    APP_uninit();  // harmless when not initialised
}

TEST(DevconnUnit, ArgumentChecksAfterInit) {
    AppOptions o{};
    o.pfnRecvMsg = onMsg;
    ASSERT_EQ(APP_init(&o), 0);
    AppOptions other{};
    other.nEncryMethodOfMsg = 1;
    EXPECT_EQ(APP_init(&other), 0) << "a second init changes nothing";

    uint8_t auth[32] = {};
    // Really 257 bytes long, so the refused key length still describes memory that exists.
    uint8_t key[257] = {1};
    uint8_t data[64] = {};
    int32_t len = sizeof data;
    const std::string id20(20, 'c');
    // The calls run in order while this array is being built, before any result is compared. "CAM"
    // is never connected, so rows expecting APP_ERR_BAD_ARG also show that arguments are checked
    // before the connection is looked up. The 2^24 row relies on that: data has only 64 bytes.
    const struct { const char* what; int32_t got; int32_t want; } cases[] = {
        {"connect null id", APP_connect(nullptr, key, 4, auth, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect empty id", APP_connect("", key, 4, auth, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect id of 20", APP_connect(id20.c_str(), key, 4, auth, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect null auth", APP_connect("CAM", key, 4, nullptr, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect key 257", APP_connect("CAM", key, 257, auth, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect key -1", APP_connect("CAM", key, -1, auth, 3, nullptr), APP_ERR_BAD_ARG},
        {"connect lan ip of 32", APP_connect("CAM", key, 4, auth, 3, std::string(32, '1').c_str()), APP_ERR_BAD_ARG},
        {"disconnect null", APP_disconnect(nullptr), APP_ERR_BAD_ARG},
        {"disconnect unknown", APP_disconnect("NOBODY"), 0},
        {"servinfo id of 20", APP_setServInfo(id20.c_str(), "127.0.0.1"), APP_ERR_BAD_ARG},
        {"send mode 2", APP_send("CAM", nullptr, 0x100, data, 4, 2), APP_ERR_BAD_ARG},
        {"send negative size", APP_send("CAM", nullptr, 0x100, data, -1, 127), APP_ERR_BAD_ARG},
        {"send null data", APP_send("CAM", nullptr, 0x100, nullptr, 4, 127), APP_ERR_BAD_ARG},
        {"send 266 shorter than a head", APP_send("CAM", nullptr, 266, data, 47, 127), APP_ERR_BAD_ARG},
        {"send to unknown", APP_send("CAM", nullptr, 0x100, data, 4, 127), APP_ERR_NOT_CONNECTED},
        {"data send of 2^24", APPT_send("CAM", data, 1u << 24, 0), APP_ERR_BAD_ARG},
        {"data send to unknown", APPT_send("CAM", data, 4, 0), APP_ERR_NOT_CONNECTED},
        {"data recv to unknown", APPT_recv("CAM", data, &len, 0, nullptr), APP_ERR_NOT_CONNECTED},
        {"data recv null id", APPT_recv(nullptr, data, &len, 0, nullptr), APP_ERR_BAD_ARG},
    };
    // A wrong code does not stop the loop, so one run reports each failing row by its label.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // A type-266 frame whose head announces more payload than the buffer holds is refused
    // before anything is written into the caller's buffer.
    uint8_t frame[48 + 8] = {};
    // The head takes 48 bytes and its payload length sits at offset 12. Only 8 bytes follow the
    // head, so 100 cannot fit.
    const uint32_t announced = 100;
    std::memcpy(frame + 12, &announced, 4);
    const uint8_t before = frame[0];
    EXPECT_EQ(APP_send("CAM", nullptr, 266, frame, sizeof frame, 127), APP_ERR_BAD_ARG);
    EXPECT_EQ(frame[0], before);
    APP_uninit();
    // While initialised, disconnecting an unknown id gave 0; the refusal shows that APP_uninit
    // really reset the state.
    EXPECT_EQ(APP_disconnect("CAM"), APP_ERR_NOT_INIT);
}
